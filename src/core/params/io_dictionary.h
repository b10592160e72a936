#pragma once
// The extra-metadata dictionary of a parameter set, and its stored text form: JSON without
// white space in which the only escape is a backslash before a double quote (inside keys and
// text values). The parser reads exactly that form (and tolerates white space between tokens);
// it is not a general JSON parser and does not decode \n, \u and the like.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct DictMember;

struct DictValue {
  enum class Kind : uint8_t { Text, Int, Double, Bool, Dict, List };
  Kind kind = Kind::Text;
  std::string text;  // UTF-8
  int32_t intValue = 0;
  double doubleValue = 0;
  bool boolValue = false;
  std::vector<DictMember> members;  // Dict
  std::vector<DictValue> items;     // List

  static DictValue Text(std::string v);
  static DictValue Int(int32_t v);
  static DictValue Double(double v);
  static DictValue Bool(bool v);
  static DictValue Dict(std::vector<DictMember> members);
  static DictValue List(std::vector<DictValue> items);
  friend bool operator==(const DictValue&, const DictValue&);
};

struct DictMember {
  std::string key;
  DictValue value;
  friend bool operator==(const DictMember&, const DictMember&);
};

class TIEDictionary {
 public:
  bool Empty() const { return members_.empty(); }
  void Clear() { members_.clear(); }
  // Replaces the value of an existing key, else appends.
  void Insert(const std::string& key, DictValue value);
  const DictValue* Find(std::string_view key) const;
  const std::vector<DictMember>& Members() const { return members_; }
  std::vector<DictMember>& Members() { return members_; }

  // "{}" for an empty dictionary.
  std::string ToJson() const;
  // Clears, then parses. Throws vantrel::Error("Invalid dictionary text") on anything else
  // than the form above; nesting deeper than 64 levels is refused.
  void ParseJson(std::string_view json);

  friend bool operator==(const TIEDictionary& a, const TIEDictionary& b) {
    return a.members_ == b.members_;
  }

 private:
  std::vector<DictMember> members_;
};

// The shortest text that reads back as the same double ("0.1", "1e+20", "2"), "." always.
std::string ShortestDouble(double value);

}  // namespace vantrel
