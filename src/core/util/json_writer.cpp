#include "core/util/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vantrel {

std::string JsonWriter::Quote(std::string_view text) {
  std::string s = "\"";
  for (const char ch : text) {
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
        } else {
          s += ch;
        }
    }
  }
  s += '"';
  return s;
}

void JsonWriter::NewLine() {
  out_ += '\n';
  out_.append(stack_.size() * 2, ' ');
}

void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (stack_.empty()) return;
  Level& level = stack_.back();
  if (!level.first) out_ += level.compact ? ", " : ",";
  level.first = false;
  if (!level.compact) NewLine();
}

JsonWriter& JsonWriter::BeginObject(bool compact) {
  BeforeValue();
  out_ += '{';
  stack_.push_back({compact || (!stack_.empty() && stack_.back().compact), true, true});
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  const Level level = stack_.back();
  stack_.pop_back();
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
  if (!std::isfinite(value)) {
    out_ += "null";
    return *this;
  }
  char buffer[64];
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
