// The shared thumbnail cache's naming and freshness rules, against values worked out by hand
// (the digests with md5sum).
#include <gtest/gtest.h>

#include "core/shell/desktop_thumbnail_rules.h"

namespace vantrel {
namespace {

TEST(DesktopThumbnails, UriEscapesWhatAPathMayNotHold) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/ann/Pictures/IMG_0001.JPG", "file:///home/ann/Pictures/IMG_0001.JPG"},
      {"/home/ann/My Photos/a b.jpg", "file:///home/ann/My%20Photos/a%20b.jpg"},
      {"/p/100%/x#1?.png", "file:///p/100%25/x%231%3F.png"},
      {"/p/semi;colon[1].jpg", "file:///p/semi%3Bcolon%5B1%5D.jpg"},
      {"/p/keep-_.!~*'()&=:@+$,.jpg", "file:///p/keep-_.!~*'()&=:@+$,.jpg"},
      {"/p/\xC3\xA9t\xC3\xA9.jpg", "file:///p/%C3%A9t%C3%A9.jpg"},  // UTF-8 bytes, upper-case hex
  };
  for (const auto& [path, uri] : cases) EXPECT_EQ(ThumbnailUriForPath(path), uri) << path;
}

TEST(DesktopThumbnails, FileNameIsTheLowerCaseDigestOfTheUri) {
  // printf 'file:///home/jens/photos/me.png' | md5sum, the worked example of the freedesktop.org layout.
  EXPECT_EQ(ThumbnailCacheFileName("file:///home/jens/photos/me.png"), "c6ee772d9e49320e97ec29a7eb5b1697.png");
}

TEST(DesktopThumbnails, CurrentOnlyWhenUriTimeAndSizeMatch) {
  const char* uri = "file:///a.jpg";
  EXPECT_TRUE(ThumbnailIsCurrent(uri, "1700000000", "", uri, 1700000000, 5));
  EXPECT_TRUE(ThumbnailIsCurrent(uri, "1700000000", "5", uri, 1700000000, 5));
  EXPECT_FALSE(ThumbnailIsCurrent(uri, "1700000000", "6", uri, 1700000000, 5));  // size changed
  EXPECT_FALSE(ThumbnailIsCurrent(uri, "1700000001", "", uri, 1700000000, 5));   // touched since
  EXPECT_FALSE(ThumbnailIsCurrent("file:///b.jpg", "1700000000", "", uri, 1700000000, 5));
  EXPECT_FALSE(ThumbnailIsCurrent(uri, "", "", uri, 1700000000, 5));             // damaged chunks
  EXPECT_FALSE(ThumbnailIsCurrent(uri, "17e8", "", uri, 1700000000, 5));
  EXPECT_FALSE(ThumbnailIsCurrent(uri, "1700000000", "x", uri, 1700000000, 5));
}

}  // namespace
}  // namespace vantrel
