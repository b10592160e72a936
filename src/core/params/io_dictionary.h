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

struct TIEDictMember;

struct TIEDictValue {
  enum class Kind : uint8_t { Text, Int, Double, Bool, Dict, List };
  Kind kind = Kind::Text;
  std::string text;  // UTF-8
  int32_t intValue = 0;
  double doubleValue = 0;
  bool boolValue = false;
  std::vector<TIEDictMember> members;  // Dict
  std::vector<TIEDictValue> items;     // List

  static TIEDictValue Text(std::string v);
  static TIEDictValue Int(int32_t v);
  static TIEDictValue Double(double v);
  static TIEDictValue Bool(bool v);
  static TIEDictValue Dict(std::vector<TIEDictMember> members);
  static TIEDictValue List(std::vector<TIEDictValue> items);
  friend bool operator==(const TIEDictValue&, const TIEDictValue&);
};

struct TIEDictMember {
  std::string key;
  TIEDictValue value;
  friend bool operator==(const TIEDictMember&, const TIEDictMember&);
};

class TIEDictionary {
 public:
  bool Empty() const { return members_.empty(); }
  void Clear() { members_.clear(); }
  // Replaces the value of an existing key, else appends.
  void Insert(const std::string& key, TIEDictValue value);
  const TIEDictValue* Find(std::string_view key) const;
  const std::vector<TIEDictMember>& Members() const { return members_; }
  std::vector<TIEDictMember>& Members() { return members_; }

  // "{}" for an empty dictionary.
  std::string ToJson() const;
  // Clears, then parses. Throws vantrel::Error("Invalid dictionary text") on anything else
  // than the form above; nesting deeper than 64 levels is refused.
  void ParseJson(std::string_view json);

  friend bool operator==(const TIEDictionary& a, const TIEDictionary& b) {
    return a.members_ == b.members_;
  }

 private:
  std::vector<TIEDictMember> members_;
};

// The shortest text that reads back as the same double ("0.1", "1e+20", "2"), "." always.
std::string ShortestDouble(double value);

}  // namespace vantrel
