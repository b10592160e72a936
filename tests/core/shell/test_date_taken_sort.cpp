// The "Date Taken" sort: EXIF dates first, the modification time for photos without one, the
// natural name order between equal keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/shell/browser_rules.h"

namespace vantrel {
namespace {

std::vector<std::string> Names(const std::vector<PhotoEntry>& entries) {
  std::vector<std::string> out;
  for (const PhotoEntry& e : entries) out.push_back(e.name);
  return out;
}

TEST(DateTakenSort, ExifDatesThenModificationTimesThenNaturalNames) {
  // taken = 0: no EXIF date, the modification time stands in.
  std::vector<PhotoEntry> entries = {
      {"img10.jpg", 1, 0, 5000, 3000},   // taken 3000
      {"img9.jpg", 1, 0, 1000, 0},       // no date: 1000
      {"img2.jpg", 1, 0, 9000, 3000},    // taken 3000, ties with img10: natural order
      {"scan.png", 1, 0, 2000, 0},       // no date: 2000
      {"IMG1.jpg", 1, 0, 1, 4000},       // taken 4000 though modified first
      {"img11.jpg", 1, 0, 3000, 0},      // no date, 3000: ties with the taken ones
  };
  SortPhotos(entries, static_cast<int>(PhotoSortKey::DateTaken));
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"img9.jpg", "scan.png", "img2.jpg", "img10.jpg",
                                                      "img11.jpg", "IMG1.jpg"}));
}

TEST(DateTakenSort, WithoutAnyExifDateItIsTheModificationOrder) {
  std::vector<PhotoEntry> a = {{"c", 1, 0, 30, 0}, {"a", 1, 0, 20, 0}, {"b", 1, 0, 20, 0}, {"d", 1, 0, 10, 0}};
  std::vector<PhotoEntry> b = a;
  SortPhotos(a, static_cast<int>(PhotoSortKey::DateTaken));
  SortPhotos(b, static_cast<int>(PhotoSortKey::Modified));
  EXPECT_EQ(Names(a), Names(b));
  EXPECT_EQ(Names(a), (std::vector<std::string>{"d", "a", "b", "c"}));
  EXPECT_EQ(DateTakenKey(PhotoEntry{"x", 0, 0, 7, 0}), 7);
  EXPECT_EQ(DateTakenKey(PhotoEntry{"x", 0, 0, 7, 9}), 9);
}

TEST(DateTakenSort, IndicesBeyondTheBoxLeaveTheOrder) {
  std::vector<PhotoEntry> entries = {{"b", 1, 0, 1, 2}, {"a", 1, 0, 2, 1}};
  SortPhotos(entries, kPhotoSortKeyCount);
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"b", "a"}));
}

}  // namespace
}  // namespace vantrel
