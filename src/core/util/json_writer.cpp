/*
 * Builds a JSON document as text by appending each token to out_ as it is called. Every value, key
 * and container start first goes through BeforeValue, which writes the comma, newline and indent
 * the current level needs. Each open container is a Level on stack_: each End call pops one, so
 * Begin and End calls must pair up. After Key, afterKey_ makes the next value follow the ": " on
 * the same line. Take hands back the text and resets the writer.
 */
#include "core/util/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vantrel {

namespace {

// The length of the well-formed UTF-8 sequence at text[i] (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 when the byte there does not start one.
size_t Utf8SequenceAt(std::string_view text, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = at(i);
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;   // overlong
    if (c == 0xED) high = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;   // overlong
    if (c == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // text.size() - i counts the bytes left, text[i] included: a lone E2 82 at the very end is 2 <
  // 3, so 0 comes back and the caller escapes each byte alone.
  if (text.size() - i < length) return 0;
  // Only the second byte has a narrowed range: ED A0 80 fails here because A0 is above 9F.
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  return length;
}

}  // namespace

std::string JsonWriter::Quote(std::string_view text) {
  std::string s = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      case '\b': s += "\\b"; break;
      case '\f': s += "\\f"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          s += buffer;
        } else if (c < 0x80) {
          s += ch;
        } else if (const size_t length = Utf8SequenceAt(text, i)) {
          s.append(text.substr(i, length));
          // Steps to the last byte of the sequence so the loop's ++i lands after it: for C3 A9,
          // length 2, i moves on by 1.
          i += length - 1;
        } else {
          // A byte that is not UTF-8 (a file name in another encoding, say) becomes the lone
          // surrogate U+DC00 + byte, the rule Python's "surrogateescape" follows: the document
          // stays ASCII-safe UTF-8 and the exact bytes can be recovered
          // (os.fsencode(json.load(f)["file"]) in Python).
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\udc%02x", c);
          s += buffer;
        }
    }
  }
  s += '"';
  return s;
}

void JsonWriter::NewLine() {
  out_ += '\n';
  // Two spaces for each open level. EndObject and EndArray pop before calling this, so a closing
  // bracket lines up with its parent's members.
  out_.append(stack_.size() * 2, ' ');
}

void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (stack_.empty()) return;
  Level& level = stack_.back();
  // The first value of a level gets no comma; compact levels separate values with ", " on one
  // line.
  if (!level.first) out_ += level.compact ? ", " : ",";
  level.first = false;
  if (!level.compact) NewLine();
}

JsonWriter& JsonWriter::BeginObject(bool compact) {
  BeforeValue();
  out_ += '{';
  // A container nested in a compact one is compact too, so that nothing inside it breaks the
  // single line.
  stack_.push_back({compact || (!stack_.empty() && stack_.back().compact), true, true});
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  const Level level = stack_.back();
  stack_.pop_back();
  // An empty container stays "{}" or "[]" on one line; otherwise its closing bracket goes on a
  // line of its own.
  if (!level.first && !level.compact) NewLine();
  out_ += '}';
  return *this;
}

JsonWriter& JsonWriter::BeginArray(bool compact) {
  BeforeValue();
  out_ += '[';
  stack_.push_back({compact || (!stack_.empty() && stack_.back().compact), true, false});
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  const Level level = stack_.back();
  stack_.pop_back();
  if (!level.first && !level.compact) NewLine();
  out_ += ']';
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  out_ += Quote(key);
  out_ += ": ";
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
  BeforeValue();
  out_ += Quote(value);
  return *this;
}

JsonWriter& JsonWriter::Int(int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Double(double value) {
  BeforeValue();
  // JSON has no NaN or infinity, so these are written as null.
  if (!std::isfinite(value)) {
    out_ += "null";
    return *this;
  }
  char buffer[64];
  // Without a format, to_chars gives the shortest text that reads back as the same double, e.g.
  // 0.1 becomes "0.1".
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, r.ptr);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
  return *this;
}

std::string JsonWriter::Take() {
  std::string s = std::move(out_);
  s += '\n';
  out_.clear();
  stack_.clear();
  return s;
}

}  // namespace vantrel
