/*
 * Builds, compares, writes and parses the metadata dictionary and its JSON-like text. Each
 * DictValue factory sets the kind plus the one field of that kind, and equality looks only at that
 * field, so leftovers in other fields never matter. ToJson walks the members through AppendMembers
 * and AppendValue, which call each other recursively. ParseJson runs a recursive-descent Parser
 * over the text and throws Error on the first mismatch. Insert and Find scan the members in order,
 * so member order is insertion order.
 */
#include "core/params/io_dictionary.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "core/util/error.h"

namespace vantrel {

DictValue DictValue::Text(std::string v) {
  DictValue r;
  r.kind = Kind::Text;
  r.text = std::move(v);
  return r;
}
DictValue DictValue::Int(int32_t v) {
  DictValue r;
  r.kind = Kind::Int;
  r.intValue = v;
  return r;
}
DictValue DictValue::Double(double v) {
  DictValue r;
  r.kind = Kind::Double;
  r.doubleValue = v;
  return r;
}
DictValue DictValue::Bool(bool v) {
  DictValue r;
  r.kind = Kind::Bool;
  r.boolValue = v;
  return r;
}
DictValue DictValue::Dict(std::vector<DictMember> m) {
  DictValue r;
  r.kind = Kind::Dict;
  r.members = std::move(m);
  return r;
}
DictValue DictValue::List(std::vector<DictValue> items) {
  DictValue r;
  r.kind = Kind::List;
  r.items = std::move(items);
  return r;
}

// Kinds must match before any field is compared. Two NaN doubles count as equal, so a value
// holding NaN equals itself, for example after ParseJson reads back "NaN".
bool operator==(const DictValue& a, const DictValue& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case DictValue::Kind::Text:
      return a.text == b.text;
    case DictValue::Kind::Int:
      return a.intValue == b.intValue;
    case DictValue::Kind::Double:
      return a.doubleValue == b.doubleValue ||
             (std::isnan(a.doubleValue) && std::isnan(b.doubleValue));
    case DictValue::Kind::Bool:
      return a.boolValue == b.boolValue;
    case DictValue::Kind::Dict:
      return a.members == b.members;
    case DictValue::Kind::List:
      return a.items == b.items;
  }
  // Reached only for a kind value outside the enumeration.
  return false;
}

bool operator==(const DictMember& a, const DictMember& b) {
  return a.key == b.key && a.value == b.value;
}

// A linear scan. The first member with the key gets the new value and keeps its position; an
// unknown key is appended at the end.
void TIEDictionary::Insert(const std::string& key, DictValue value) {
  for (auto& m : members_)
    if (m.key == key) {
      m.value = std::move(value);
      return;
    }
  members_.push_back({key, std::move(value)});
}

// The pointer aims into members_ and is only valid until the vector reallocates or that member is
// removed. The parser keeps duplicate keys, and then the first one wins.
const DictValue* TIEDictionary::Find(std::string_view key) const {
  for (const auto& m : members_)
    if (m.key == key) return &m.value;
  return nullptr;
}

// std::to_chars with no format gives the shortest text that reads back as the same double. NaN and
// the infinities get the exact tokens that ParseNumber recognises.
std::string ShortestDouble(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

namespace {

// Only a double quote is escaped, by a backslash in front of it. Every other byte, including
// control characters and backslashes, is copied unchanged.
void AppendQuoted(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    if (c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

// Declared ahead because a Dict value and its members recurse into each other.
void AppendMembers(std::string& out, const std::vector<DictMember>& members);

void AppendValue(std::string& out, const DictValue& v) {
  switch (v.kind) {
    case DictValue::Kind::Text:
      AppendQuoted(out, v.text);
      break;
    case DictValue::Kind::Int:
      out += std::to_string(v.intValue);
      break;
    case DictValue::Kind::Double:
      out += ShortestDouble(v.doubleValue);
      break;
    case DictValue::Kind::Bool:
      out += v.boolValue ? "true" : "false";
      break;
    case DictValue::Kind::Dict:
      AppendMembers(out, v.members);
      break;
    case DictValue::Kind::List:
      out += '[';
      for (size_t i = 0; i < v.items.size(); ++i) {
        if (i) out += ',';
        AppendValue(out, v.items[i]);
      }
      out += ']';
      break;
  }
}

void AppendMembers(std::string& out, const std::vector<DictMember>& members) {
  out += '{';
  for (size_t i = 0; i < members.size(); ++i) {
    if (i) out += ',';
    AppendQuoted(out, members[i].key);
    out += ':';
    AppendValue(out, members[i].value);
  }
  out += '}';
}

[[noreturn]] void Bad() { throw Error("Invalid dictionary text"); }

// A recursive-descent reader over a string_view that must outlive it. pos_ only moves forward, and
// every mismatch throws through Bad.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  // The whole text must be one object. Anything other than white space left after it is refused.
  std::vector<DictMember> ParseRoot() {
    SkipSpace();
    auto members = ParseObject(0);
    SkipSpace();
    if (pos_ != s_.size()) Bad();
    return members;
  }

 private:
  // Bounds the recursion so that deep nesting throws instead of exhausting the stack. Each member
  // value and each list item adds one level; an object met as a value reuses its value's level.
  static constexpr int kMaxDepth = 64;

  void SkipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n'))
      ++pos_;
  }
  bool Eat(char c) {
    SkipSpace();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Eat(c)) Bad();
  }

  // A backslash escapes only a following quote. If the text runs out before the closing quote, Bad
  // throws.
  std::string ParseString() {
    Expect('"');
    std::string out;
    while (true) {
      if (pos_ >= s_.size()) Bad();
      const char c = s_[pos_++];
      if (c == '"') return out;
      if (c == '\\' && pos_ < s_.size() && s_[pos_] == '"') {
        out += '"';
        ++pos_;
        continue;
      }
      out += c;  // every other character, a lone backslash included, stands for itself
    }
  }

  // An empty object is accepted. After a comma another member is required, so a trailing comma
  // throws when ParseString finds "}" instead of a quote.
  std::vector<DictMember> ParseObject(int depth) {
    if (depth > kMaxDepth) Bad();
    Expect('{');
    std::vector<DictMember> members;
    if (Eat('}')) return members;
    do {
      SkipSpace();
      std::string key = ParseString();
      Expect(':');
      members.push_back({std::move(key), ParseValue(depth + 1)});
    } while (Eat(','));
    Expect('}');
    return members;
  }

  // The first character picks the value's kind. true and false match as prefixes, so in "trueX"
  // the X is left over and fails at the next Expect.
  DictValue ParseValue(int depth) {
    if (depth > kMaxDepth) Bad();
    SkipSpace();
    if (pos_ >= s_.size()) Bad();
    const char c = s_[pos_];
    if (c == '"') return DictValue::Text(ParseString());
    if (c == '{') return DictValue::Dict(ParseObject(depth));
    if (c == '[') {
      ++pos_;
      std::vector<DictValue> items;
      if (Eat(']')) return DictValue::List(std::move(items));
      do {
        items.push_back(ParseValue(depth + 1));
      } while (Eat(','));
      Expect(']');
      return DictValue::List(std::move(items));
    }
    if (s_.substr(pos_, 4) == "true") {
      pos_ += 4;
      return DictValue::Bool(true);
    }
    if (s_.substr(pos_, 5) == "false") {
      pos_ += 5;
      return DictValue::Bool(false);
    }
    return ParseNumber();
  }

  // Gathers a run of digits, signs, '.', exponent letters and the letters of NaN and INF. Text
  // without '.', 'e' or 'E' becomes Int when it fits int32, otherwise Double. For example, "12"
  // gives Int 12, while "2147483648" overflows int32 and becomes the double 2147483648. A leading
  // '+' is refused by both from_chars calls.
  DictValue ParseNumber() {
    const size_t start = pos_;
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E' ||
          c == 'N' || c == 'a' || c == 'I' || c == 'F')
        ++pos_;
      else
        break;
    }
    const std::string_view token = s_.substr(start, pos_ - start);
    if (token.empty()) Bad();
    if (token == "NaN") return DictValue::Double(std::numeric_limits<double>::quiet_NaN());
    if (token == "INF") return DictValue::Double(std::numeric_limits<double>::infinity());
    if (token == "-INF") return DictValue::Double(-std::numeric_limits<double>::infinity());
    const bool integral = token.find_first_of(".eE") == std::string_view::npos;
    if (integral) {
      int32_t v = 0;
      const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
      if (r.ec == std::errc() && r.ptr == token.data() + token.size()) return DictValue::Int(v);
    }
    double d = 0;
    const auto r = std::from_chars(token.data(), token.data() + token.size(), d);
    if (r.ec != std::errc() || r.ptr != token.data() + token.size()) Bad();
    return DictValue::Double(d);
  }

  std::string_view s_;
  size_t pos_ = 0;
};

}  // namespace

std::string TIEDictionary::ToJson() const {
  std::string out;
  AppendMembers(out, members_);
  return out;
}

// Clears first, so if parsing throws the dictionary is left empty and its old members are gone.
void TIEDictionary::ParseJson(std::string_view json) {
  members_.clear();
  members_ = Parser(json).ParseRoot();
}

}  // namespace vantrel
