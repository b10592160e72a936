// JSON strings: well-formed UTF-8 passes through, every byte outside it becomes \udcXX.
#include <gtest/gtest.h>

#include <string>

#include "core/util/json_writer.h"

namespace vantrel {
namespace {

TEST(JsonWriter, QuotesUtf8AndEscapesEveryStrayByte) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"ASCII and escapes", "a\"b\\c\n\x01", R"("a\"b\\c\n\u0001")"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xB7", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xB7\""},
      {"Latin-1", "caf\xE9", R"("caf\udce9")"},
      {"a lone continuation byte", "\x80x", R"("\udc80x")"},
      {"overlong slash", "\xC0\xAF", R"("\udcc0\udcaf")"},
      {"overlong three bytes", "\xE0\x80\xAF", R"("\udce0\udc80\udcaf")"},
      {"an encoded surrogate", "\xED\xA0\x80", R"("\udced\udca0\udc80")"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},
      {"a sequence cut short at the end", "ab\xE2\x82", R"("ab\udce2\udc82")"},
      {"a sequence cut short by ASCII", "\xE2\x82z", R"("\udce2\udc82z")"},
      {"the highest code point", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
      {"bytes never in UTF-8", "\xF5\xFF\xFE", R"("\udcf5\udcff\udcfe")"},
  };
  // The case name is printed with a failure, since the inputs are mostly unprintable.
  for (const Case& c : cases) EXPECT_EQ(JsonWriter::Quote(c.in), c.out) << c.what;
}

}  // namespace
}  // namespace vantrel
