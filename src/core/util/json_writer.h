#pragma once
// A small streaming JSON writer for the CLI's --json outputs: two-space indentation, keys in
// the order written, strings escaped per RFC 8259 (well-formed UTF-8 passed through, each byte
// that is not part of it written as the escape \udcXX of U+DC00 + byte), doubles in their
// shortest round-trip form, NaN and infinities as null. A container opened "compact" is
// written on one line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class JsonWriter {
 public:
  JsonWriter& BeginObject(bool compact = false);
  JsonWriter& EndObject();
  JsonWriter& BeginArray(bool compact = false);
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view value);
  JsonWriter& Int(int64_t value);
  JsonWriter& Double(double value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();
  // The document, with a final newline.
  std::string Take();

  static std::string Quote(std::string_view text);

 private:
  struct Level {
    bool compact;
    bool first;
    bool object;
  };
  void BeforeValue();
  void NewLine();

  std::string out_;
  std::vector<Level> stack_;
  bool afterKey_ = false;
};

}  // namespace vantrel
