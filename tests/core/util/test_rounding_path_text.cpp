/*
 * Checks the rounding helpers (Round, Round64, Trunc, ClampByte), path joining that refuses names
 * leading out of the folder, the helpers that split a path into parts, and the Windows-1252 and
 * UTF-16 text conversions.
 */
#include <gtest/gtest.h>

#include "core/util/error.h"
#include "core/util/path.h"
#include "core/util/rounding.h"
#include "core/util/text.h"

namespace vantrel {
namespace {

// Exact halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. 0.49999999999999994 must
// give 0, although adding 0.5 to it in double arithmetic gives exactly 1.
TEST(Rounding, RoundIsHalvesToEven) {
  const std::pair<double, int> cases[] = {
      {0.5, 0},   {1.5, 2},     {2.5, 2},   {3.5, 4},   {-0.5, 0},       {-1.5, -2},
      {-2.5, -2}, {2.4999, 2},  {2.5001, 3}, {127.5, 128}, {128.5, 128}, {-0.4, 0},
      {1e9 + 0.5, 1000000000}, {0.49999999999999994, 0}};
  for (auto [x, want] : cases) EXPECT_EQ(Round(x), want) << x;
  // 2^52 + 1 is exact in a double and too large for 32 bits, so Round64 must keep every digit.
  EXPECT_EQ(Round64(4503599627370497.0), 4503599627370497LL);  // beyond 2^52 stays exact
}

TEST(Rounding, TruncAndClamp) {
  // Trunc cuts toward zero on both sides of 0.
  EXPECT_EQ(Trunc(2.9), 2);
  EXPECT_EQ(Trunc(-2.9), -2);
  EXPECT_EQ(ClampByte(-1), 0);
  EXPECT_EQ(ClampByte(256), 255);
  EXPECT_EQ(ClampByte(128), 128);
  // Fractional inputs also end inside 0..255: 255.9 gives 255 and -0.1 gives 0.
  EXPECT_EQ(ClampByte(255.9), 255);
  EXPECT_EQ(ClampByte(-0.1), 0);
}

// Any number of trailing separators collapses to one, and an empty folder leaves the name alone.
TEST(Path, JoinUsesOneSeparator) {
  EXPECT_EQ(JoinPath("/a/b", "c.ndeg"), "/a/b/c.ndeg");
  EXPECT_EQ(JoinPath("/a/b/", "c"), "/a/b/c");
  EXPECT_EQ(JoinPath("/a/b//", "c"), "/a/b/c");
  EXPECT_EQ(JoinPath("/", "c"), "/c");
  EXPECT_EQ(JoinPath("", "c"), "c");
  EXPECT_EQ(JoinRelativePath("/a", "b/c"), "/a/b/c");
}

TEST(Path, JoinRejectsNamesThatLeaveTheFolder) {
  // Each name throws Error with exactly this message: empty, ".", "..", a separator, an absolute
  // path, or an embedded NUL.
  const std::string bad[] = {"", ".", "..", "a/b", "/etc", std::string("a\0b", 3)};
  for (const auto& name : bad) {
    try {
      JoinPath("/store", name);
      ADD_FAILURE() << "accepted " << name;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Invalid characters in path");
    }
  }
  // A NUL in the folder part is refused too.
  EXPECT_THROW(JoinPath(std::string("/a\0", 3), "b"), Error);
  // A relative path may go into subfolders but not climb out with "..".
  EXPECT_THROW(JoinRelativePath("/a", "b/../../etc"), Error);
}

TEST(Path, NameParts) {
  EXPECT_EQ(FileNameOf("/x/y/photo.NEF"), "photo.NEF");
  EXPECT_EQ(FolderOf("/x/y/photo.NEF"), "/x/y");
  EXPECT_EQ(FolderOf("photo.NEF"), "");
  // Only the last dot of the file name counts, and a name starting with a dot has no extension.
  EXPECT_EQ(ExtensionOf("/x.d/photo.tar.gz"), ".gz");
  EXPECT_EQ(ExtensionOf("/x.d/photo"), "");
  EXPECT_EQ(ExtensionOf(".hidden"), "");
  EXPECT_EQ(BaseNameOf("/x/a.b.jpg"), "a.b");
  EXPECT_EQ(AsciiLower(".JPG"), ".jpg");
}

TEST(Text, Windows1252RoundTrip) {
  // euro sign (0x80), a-umlaut (0xE4), left double quote (0x93), plain ASCII
  const std::string cp = "\x80 \xE4 \x93ok";
  const std::string utf8 = Cp1252ToUtf8(cp);
  EXPECT_EQ(utf8, "\u20AC \u00E4 \u201Cok");
  EXPECT_EQ(Utf8ToCp1252(utf8), cp);
  // A character outside the code page becomes "?".
  EXPECT_EQ(Utf8ToCp1252("\u4E2D"), "?");       // outside the code page
  // Byte 0x81 has no character in Windows-1252, yet it maps to U+0081 and back unchanged.
  EXPECT_EQ(Cp1252ToUtf8("\x81"), "\u0081");    // unassigned byte survives a round trip
  EXPECT_EQ(Utf8ToCp1252("\u0081"), "\x81");
}

TEST(Text, Utf16Conversions) {
  EXPECT_EQ(Utf8ToUtf16("a\u00E9\U0001F600"), u"a\u00E9\U0001F600");
  EXPECT_EQ(Utf16ToUtf8(u"a\u00E9\U0001F600"), "a\u00E9\U0001F600");
  // A lone high surrogate becomes U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\uFFFD");
}

}  // namespace
}  // namespace vantrel
