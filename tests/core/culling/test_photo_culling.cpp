// A photo's rating, label and keywords across its sources: the order they are taken in, the
// sidecar a change goes to and what it spells out there, damaged sidecars, and reading a folder
// again when other programs change its files.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/culling/photo_culling.h"
#include "core/culling/tags_xmp.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "support/test_support.h"
#include "tag_fixtures.h"

namespace vantrel {
namespace {

using namespace test::tag_fixtures;
using Strings = std::vector<std::string>;

// An XMP packet written by hand, as another program would: only the fields given.
std::string Xmp(std::optional<std::string> rating, std::optional<std::string> label = {},
                std::optional<Strings> flat = {}, std::optional<Strings> hierarchical = {},
                const std::string& extra = "") {
  // Rating and label go on rdf:Description as attributes, and the bags go in as child elements. An
  // absent optional leaves its field out. An empty string still writes it: Xmp({}, "") gives
  // xmp:Label="", which the rows below read as "no label".
  std::string attributes, body;
  if (rating) attributes += " xmp:Rating=\"" + *rating + "\"";
  if (label) attributes += " xmp:Label=\"" + *label + "\"";
  // An empty item list still writes the property with an empty rdf:Bag, and the "an empty bag says
  // no keywords" row needs that. Items go in as they are, with no escaping, so each must already
  // be valid XML text.
  auto bag = [&](const char* name, const Strings& items) {
    body += std::string("<") + name + "><rdf:Bag>";
    for (const std::string& i : items) body += "<rdf:li>" + i + "</rdf:li>";
    body += std::string("</rdf:Bag></") + name + ">";
  };
  if (flat) bag("dc:subject", *flat);
  if (hierarchical) bag("lr:hierarchicalSubject", *hierarchical);
  // Four namespaces are declared so that `extra` can use the photoshop prefix. `extra` is pasted
  // straight after the attributes inside the start tag, so it must begin with a space, as every
  // caller's does.
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
         "xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\" "
         "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"" +
         attributes + extra + ">" + body + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// A camera JPEG with an EXIF rating (when >= 0) and an embedded packet (when not empty).
Bytes Photo(int exifRating, const std::string& xmp) {
  // The EXIF APP1 segment goes before the XMP APP1 segment. Only a negative `exifRating` drops
  // EXIF, so 0 is still written as a rating, which the "EXIF's 0 is a rating too" row checks.
  std::vector<Bytes> segments;
  if (exifRating >= 0) segments.push_back(ExifApp1(exifRating));
  if (!xmp.empty()) segments.push_back(XmpApp1(xmp));
  return Jpeg(segments);
}

constexpr TagSource kNone = TagSource::None, kSide = TagSource::Sidecar,
                    kShared = TagSource::SharedSidecar, kEmb = TagSource::Embedded,
                    kExif = TagSource::Exif;

// Each row builds a folder holding IMG_1.JPG and the files it names, then reads it both alone and
// as part of a folder. Each field is settled on its own: the first source in the order
// NAME.EXT.xmp, NAME.xmp, embedded XMP, EXIF that holds that field wins. So in "NAME.xmp over
// embedded", the rating is 2 and the label Green from the shared file, while the keywords {"a"}
// still come from the embedded packet.
TEST(PhotoCulling, EachFieldFromTheFirstSourceHoldingIt) {
  // The packet is cut off after the opening rdf:RDF tag, so it is not well-formed. It is used both
  // as an embedded packet and as a sidecar.
  const std::string damaged = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF";
  const struct {
    const char* what;
    // An empty optional writes no file at all. `sidecar` is written under `sidecarName`, and
    // `shared` is written as IMG_1.xmp.
    std::optional<std::string> sidecar, shared;  // NAME.EXT.xmp, NAME.xmp
    std::string embedded;
    int exif;
    int rating;
    ColourLabel label;
    Strings keywords;
    TagSource ratingFrom, labelFrom, keywordsFrom;
    // These two have defaults, so most rows stop at `keywordsFrom`. Only the damaged-sidecar row
    // sets `problem`, and only the capital-spelling row sets the name.
    bool problem = false;
    const char* sidecarName = "IMG_1.JPG.xmp";
  } cases[] = {
      {"nothing at all", {}, {}, "", -1, 0, ColourLabel::None, {}, kNone, kNone, kNone},
      {"EXIF's rating alone", {}, {}, "", 3, 3, ColourLabel::None, {}, kExif, kNone, kNone},
      {"EXIF's 0 is a rating too", {}, {}, "", 0, 0, ColourLabel::None, {}, kExif, kNone, kNone},
      {"embedded XMP over EXIF",
       {},
       {},
       Xmp("4", "Red", Strings{"a"}),
       3,
       4,
       ColourLabel::Red,
       {"a"},
       kEmb,
       kEmb,
       kEmb},
      {"NAME.xmp over embedded",
       {},
       Xmp("2", "Green"),
       Xmp("4", "Red", Strings{"a"}),
       3,
       2,
       ColourLabel::Green,
       {"a"},
       kShared,
       kShared,
       kEmb},
      {"NAME.EXT.xmp over NAME.xmp",
       Xmp("1"),
       Xmp("2", "Green"),
       "",
       -1,
       1,
       ColourLabel::Green,
       {},
       kSide,
       kShared,
       kNone},
      {"a keywords-only sidecar leaves the camera's rating",
       Xmp({}, {}, Strings{"b"}),
       {},
       Xmp("4", "Blue"),
       3,
       4,
       ColourLabel::Blue,
       {"b"},
       kEmb,
       kEmb,
       kSide},
      {"an empty label says no label",
       Xmp({}, ""),
       {},
       Xmp({}, "Red"),
       -1,
       0,
       ColourLabel::None,
       {},
       kNone,
       kSide,
       kNone},
      {"an empty bag says no keywords",
       Xmp({}, {}, Strings{}),
       {},
       Xmp({}, {}, Strings{"a"}),
       -1,
       0,
       ColourLabel::None,
       {},
       kNone,
       kNone,
       kSide},
      {"0 in a sidecar says unrated",
       Xmp("0"),
       {},
       Xmp("4"),
       5,
       0,
       ColourLabel::None,
       {},
       kSide,
       kNone,
       kNone},
      {"-1 rejects", Xmp("-1"), {}, "", 5, -1, ColourLabel::None, {}, kSide, kNone, kNone},
      {"a rating that is no number falls through",
       Xmp("n/a"),
       {},
       "",
       2,
       2,
       ColourLabel::None,
       {},
       kExif,
       kNone,
       kNone},
      {"the photo's damaged packet is no source",
       {},
       {},
       damaged,
       2,
       2,
       ColourLabel::None,
       {},
       kExif,
       kNone,
       kNone},
      {"a damaged sidecar: the others still read, and it is told",
       damaged,
       Xmp("2"),
       "",
       -1,
       2,
       ColourLabel::None,
       {},
       kShared,
       kNone,
       kNone,
       true},
      {"hierarchies and flat keywords",
       Xmp({}, {}, Strings{"Animals", "Dog", "Sea"}, Strings{"Animals|Dog"}),
       {},
       "",
       -1,
       0,
       ColourLabel::None,
       {"Animals|Dog", "Sea"},
       kNone,
       kNone,
       kSide},
      {"the capital spelling is found",
       Xmp("5"),
       {},
       "",
       -1,
       5,
       ColourLabel::None,
       {},
       kSide,
       kNone,
       kNone,
       false,
       "IMG_1.JPG.XMP"},
  };
  // A fresh directory for each row keeps one row's sidecars from being found by the next.
  for (const auto& c : cases) {
    test::TempDir dir;
    const std::string photo = dir / "IMG_1.JPG";
    // With exif -1 and no embedded packet, Photo still writes a JPEG, just one with no metadata
    // segments.
    test::WriteBytes(photo, Photo(c.exif, c.embedded));
    if (c.sidecar) test::WriteText(dir / c.sidecarName, *c.sidecar);
    if (c.shared) test::WriteText(dir / "IMG_1.xmp", *c.shared);
    const PhotoTagRead one = ReadPhotoTags(photo);
    const std::vector<PhotoTagRead> folder = ReadFolderTags(dir.Path(), {"IMG_1.JPG"});
    ASSERT_EQ(folder.size(), 1u);
    // Both reads are checked against the same expectations, so the single-photo route and the
    // folder route must agree field by field.
    for (const PhotoTagRead* r : {&one, &folder[0]}) {
      EXPECT_EQ(r->path, photo) << c.what;
      EXPECT_EQ(r->tags.rating, c.rating) << c.what;
      EXPECT_EQ(r->tags.label, c.label) << c.what;
      EXPECT_EQ(r->tags.keywords.Shown(), c.keywords) << c.what;
      EXPECT_EQ(r->ratingFrom, c.ratingFrom) << c.what;
      EXPECT_EQ(r->labelFrom, c.labelFrom) << c.what;
      EXPECT_EQ(r->keywordsFrom, c.keywordsFrom) << c.what;
      // `sidecar` holds the NAME.EXT.xmp path as spelled on disk (IMG_1.JPG.XMP in the last row)
      // whenever that file exists, even when it is damaged. It stays empty when only NAME.xmp
      // exists.
      EXPECT_EQ(r->sidecar, c.sidecar ? dir / c.sidecarName : "") << c.what;
      // The problem text is printed on failure. Only the damaged sidecar gives one; a damaged
      // embedded packet just stops being a source.
      EXPECT_EQ(r->problem.empty(), !c.problem) << c.what << ": " << r->problem;
    }
    // Both routes must record the same file state, since RefreshTags compares these stamps later.
    EXPECT_EQ(one.stamp, folder[0].stamp) << c.what;
  }
}

TEST(PhotoCulling, LowerCaseSpellingWinsAndSidecarsAreFoundPerName) {
  test::TempDir dir;
  test::WriteBytes(dir / "a.jpg", Photo(-1, ""));
  // Both spellings exist side by side, and the lower-case file (rating 1) must win over the
  // capital one (rating 2), both alone and in a folder.
  test::WriteText(dir / "a.jpg.xmp", Xmp("1"));
  test::WriteText(dir / "a.jpg.XMP", Xmp("2"));
  EXPECT_EQ(ReadPhotoTags(dir / "a.jpg").tags.rating, 1);
  EXPECT_EQ(ReadFolderTags(dir.Path(), {"a.jpg"})[0].tags.rating, 1);
  // A name without an extension has one sidecar name only.
  test::WriteBytes(dir / "noext", Photo(-1, ""));
  // For a name with no extension, NAME.EXT.xmp and NAME.xmp are the same file, noext.xmp. It is
  // found once as the sidecar, so `sharedSidecar` stays empty.
  test::WriteText(dir / "noext.xmp", Xmp("3"));
  const PhotoTagRead r = ReadPhotoTags(dir / "noext");
  EXPECT_EQ(r.tags.rating, 3);
  EXPECT_EQ(r.sharedSidecar, "");
}

std::string Text(const std::string& path) {
  return test::ReadText(path);
}

TEST(PhotoCulling, AChangeWritesOnlyWhatChangedIntoANewSidecar) {
  test::TempDir dir;
  const std::string photo = dir / "IMG_2.JPG";
  // The photo says rating 3, Red and keyword "a" in its embedded packet, over EXIF 2. The steps
  // below build on one another in the same directory.
  const Bytes bytes = Photo(2, Xmp("3", "Red", Strings{"a"}, Strings{"a"}));
  test::WriteBytes(photo, bytes);

  // Asking for what the photo already says writes nothing.
  TagChange same;
  same.rating = 3;
  same.label = ColourLabel::Red;
  same.addKeywords = {"a"};
  TagWriteResult r = ChangePhotoTags(photo, same);
  // An empty `written` means nothing was written, and no NAME.EXT.xmp is created.
  EXPECT_EQ(r.written, "");
  EXPECT_FALSE(FileExists(dir / "IMG_2.JPG.xmp"));

  TagChange rate;
  rate.rating = 5;
  r = ChangePhotoTags(photo, rate);
  // With no sidecar yet, the change goes to a new NAME.EXT.xmp beside the photo.
  EXPECT_EQ(r.written, dir / "IMG_2.JPG.xmp");
  XmpTagFields f = ReadXmpTagFields(Text(r.written));
  EXPECT_EQ(f.rating, 5);
  // Only the changed field is written, so the label and keywords stay absent from the sidecar and
  // keep coming from the embedded packet.
  EXPECT_FALSE(f.label);  // still the photo's own
  EXPECT_FALSE(f.keywords);
  EXPECT_EQ(r.after.tags.rating, 5);
  EXPECT_EQ(r.after.tags.label, ColourLabel::Red);
  EXPECT_EQ(r.after.labelFrom, TagSource::Embedded);

  // Clearing what the photo holds must be spelled out over it.
  TagChange clear;
  clear.label = ColourLabel::None;
  clear.removeKeywords = {"a"};
  r = ChangePhotoTags(photo, clear);
  f = ReadXmpTagFields(Text(r.written));
  EXPECT_EQ(f.label, ColourLabel::None);
  ASSERT_TRUE(f.keywords);
  EXPECT_TRUE(f.keywords->Empty());
  EXPECT_EQ(r.after.tags.label, ColourLabel::None);
  EXPECT_TRUE(r.after.tags.keywords.Empty());
  // The rating 5 written by the step before stays in the sidecar.
  EXPECT_EQ(r.after.tags.rating, 5);

  // Setting them again, and unrating: written in the sidecar.
  TagChange again;
  again.label = ColourLabel::Purple;
  again.addKeywords = {"Places|Home"};
  // Here 0 is written rather than dropped: it has to outrank the embedded 3, so `ratingFrom`
  // becomes Sidecar.
  again.rating = 0;
  r = ChangePhotoTags(photo, again);
  EXPECT_EQ(r.after.tags.rating, 0);
  EXPECT_EQ(r.after.ratingFrom, TagSource::Sidecar);
  EXPECT_EQ(r.after.tags.label, ColourLabel::Purple);
  EXPECT_EQ(r.after.tags.keywords.Shown(), Strings{"Places|Home"});
  // Adding one hierarchy puts each of its levels into the flat bag.
  EXPECT_EQ(r.after.tags.keywords.flat, (Strings{"Places", "Home"}));

  // The photo itself never changes (its edit store key stays).
  EXPECT_EQ(test::ReadBytes(photo), bytes);
}

TEST(PhotoCulling, ClearingWhatNothingBelowHoldsRemovesIt) {
  test::TempDir dir;
  const std::string photo = dir / "p.png";
  test::WriteBytes(photo, Photo(-1, ""));
  // The sidecar holds label Blue, keyword x and a field outside the culling ones. The photo has no
  // embedded packet or EXIF.
  test::WriteText(dir / "p.png.xmp",
                  Xmp("2", "Blue", Strings{"x"}, {}, " photoshop:City=\"Lyon\""));
  // Nothing below the sidecar holds a label or keywords. So clearing them deletes the properties
  // outright rather than writing empty ones, while the rating 2 and the other field stay.
  TagChange clear;
  clear.label = ColourLabel::None;
  clear.removeKeywords = {"x"};
  const TagWriteResult r = ChangePhotoTags(photo, clear);
  const std::string text = Text(r.written);
  EXPECT_EQ(text.find("Label"), std::string::npos);
  EXPECT_EQ(text.find("subject"), std::string::npos);
  EXPECT_NE(text.find("photoshop:City=\"Lyon\""), std::string::npos);
  EXPECT_EQ(ReadXmpTagFields(text).rating, 2);
}

TEST(PhotoCulling, WhichSidecarIsWritten) {
  TagChange change;
  change.rating = 4;
  // A shared NAME.xmp as another program writes it: rating 1 and a field the edit must keep.
  const std::string lightroom = Xmp("1", {}, {}, {}, " photoshop:City=\"Lyon\"");
  {  // NAME.xmp of one photo alone: that file is updated, as its program reads only it
    test::TempDir dir;
    test::WriteBytes(dir / "IMG_3.CR2", Photo(-1, ""));
    test::WriteText(dir / "IMG_3.xmp", lightroom);
    const TagWriteResult r = ChangePhotoTags(dir / "IMG_3.CR2", change);
    EXPECT_EQ(r.written, dir / "IMG_3.xmp");
    EXPECT_FALSE(FileExists(dir / "IMG_3.CR2.xmp"));
    // The other field surviving shows the file was edited in place rather than rewritten from the
    // culling fields alone.
    EXPECT_NE(Text(dir / "IMG_3.xmp").find("photoshop:City=\"Lyon\""), std::string::npos);
    EXPECT_EQ(r.after.tags.rating, 4);
  }
  {  // a RAW + JPEG pair sharing NAME.xmp: rating the JPEG leaves the RAW's rating alone
    test::TempDir dir;
    test::WriteBytes(dir / "IMG_4.CR2", Photo(-1, ""));
    test::WriteBytes(dir / "IMG_4.JPG", Photo(-1, ""));
    test::WriteText(dir / "IMG_4.xmp", lightroom);
    const TagWriteResult r = ChangePhotoTags(dir / "IMG_4.JPG", change);
    // A second photo of the same base name shares IMG_4.xmp, so the JPEG gets its own
    // NAME.EXT.xmp. That file then outranks the shared one for the JPEG alone.
    EXPECT_EQ(r.written, dir / "IMG_4.JPG.xmp");
    EXPECT_EQ(Text(dir / "IMG_4.xmp"), lightroom);
    EXPECT_EQ(ReadPhotoTags(dir / "IMG_4.JPG").tags.rating, 4);
    // The RAW has no NAME.EXT.xmp, so it still reads rating 1 from the untouched shared file.
    EXPECT_EQ(ReadPhotoTags(dir / "IMG_4.CR2").tags.rating, 1);
  }
  {  // an existing NAME.EXT.XMP (capitals) is the one updated
    test::TempDir dir;
    test::WriteBytes(dir / "c.jpg", Photo(-1, ""));
    test::WriteText(dir / "c.jpg.XMP", Xmp("1"));
    // An existing sidecar is updated under the spelling it has on disk, and no second, lower-case
    // file appears.
    EXPECT_EQ(ChangePhotoTags(dir / "c.jpg", change).written, dir / "c.jpg.XMP");
    EXPECT_FALSE(FileExists(dir / "c.jpg.xmp"));
  }
  {  // a sidecar that is a link is written where it points and stays a link
    test::TempDir dir;
    test::WriteBytes(dir / "l.jpg", Photo(-1, ""));
    ::mkdir((dir / "store").c_str(), 0755);
    test::WriteText(dir / "store/l.xmp", Xmp("1"));
    // The link target is relative, so it resolves against the directory the link sits in.
    ASSERT_EQ(::symlink("store/l.xmp", (dir / "l.jpg.xmp").c_str()), 0);
    ChangePhotoTags(dir / "l.jpg", change);
    struct stat st;
    // lstat looks at the link itself, so this checks that the link was not replaced by a regular
    // file.
    ASSERT_EQ(::lstat((dir / "l.jpg.xmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadXmpTagFields(Text(dir / "store/l.xmp")).rating, 4);
  }
}

TEST(PhotoCulling, DamagedSidecarsAreNeverOverwritten) {
  // The packet breaks off inside an element. The loop puts it once as NAME.EXT.xmp and once as
  // NAME.xmp.
  const std::string damaged = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><half";
  TagChange change;
  change.rating = 4;
  // A damaged file in either place makes the change fail with an Error whose message names that
  // file, and leaves its bytes as they were.
  for (const char* name : {"d.jpg.xmp", "d.xmp"}) {
    test::TempDir dir;
    test::WriteBytes(dir / "d.jpg", Photo(-1, ""));
    test::WriteText(dir / name, damaged);
    try {
      ChangePhotoTags(dir / "d.jpg", change);
      ADD_FAILURE() << name << " was written";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()),
                "The sidecar \"" + (dir / name) +
                    "\" is damaged (not well-formed XMP) and is left as it is");
    }
    EXPECT_EQ(Text(dir / name), damaged);
    // A damaged NAME.xmp also stops a new NAME.EXT.xmp from being written, so the change fails
    // instead of going around it.
    EXPECT_EQ(FileExists(dir / "d.jpg.xmp"), std::string(name) == "d.jpg.xmp");
  }
  // Not a file at all.
  test::TempDir dir;
  test::WriteBytes(dir / "e.jpg", Photo(-1, ""));
  ::mkdir((dir / "e.jpg.xmp").c_str(), 0755);
  EXPECT_FALSE(ReadPhotoTags(dir / "e.jpg").problem.empty());
  EXPECT_THROW(ChangePhotoTags(dir / "e.jpg", change), Error);
  // No photo.
  EXPECT_THROW(ChangePhotoTags(dir / "missing.jpg", change), Error);
  // A change for a photo that does not exist throws before any sidecar is created.
  EXPECT_FALSE(FileExists(dir / "missing.jpg.xmp"));
}

TEST(PhotoCulling, FolderChangesArePickedUp) {
  test::TempDir dir;
  const Strings names = {"a.jpg", "b.jpg", "c.jpg"};
  // Each photo starts with EXIF rating 1. Only b.jpg gets a sidecar (rating 2) before the first
  // read.
  for (const std::string& n : names) test::WriteBytes(dir / n, Photo(1, ""));
  test::WriteText(dir / "b.jpg.xmp", Xmp("2"));
  std::vector<PhotoTagRead> reads = ReadFolderTags(dir.Path(), names);
  EXPECT_EQ(reads[1].tags.rating, 2);
  // Nothing changed since the read, so RefreshTags reports no indices.
  EXPECT_TRUE(RefreshTags(reads).empty());

  // Another program writes a new sidecar, replaces one, and one photo is replaced. (Each is
  // another size: two writes of one size within a tick of the file system's clock look alike.)
  test::WriteText(dir / "a.jpg.xmp", Xmp("5"));
  test::WriteText(dir / "b.jpg.xmp", Xmp("3", "Red"));
  test::WriteBytes(dir / "c.jpg", Photo(4, Xmp({}, "Blue")));
  // TagFilesChanged sees a.jpg's new sidecar through the stamps stored in the earlier read.
  EXPECT_TRUE(TagFilesChanged(reads[0]));
  // RefreshTags returns the indices of the entries whose files changed and rereads those entries
  // in place.
  EXPECT_EQ(RefreshTags(reads), (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(reads[0].tags.rating, 5);
  EXPECT_EQ(reads[1].tags.label, ColourLabel::Red);
  EXPECT_EQ(reads[2].tags.rating, 4);
  ::unlink((dir / "a.jpg.xmp").c_str());
  // With its sidecar gone, a.jpg falls back to its EXIF rating of 1. It is the only entry
  // reported.
  EXPECT_EQ(RefreshTags(reads), std::vector<size_t>{0});
  EXPECT_EQ(reads[0].tags.rating, 1);

  // A stop raised before the work leaves the entries undone but named.
  std::atomic<bool> stop{true};
  // The stop flag is already set, so no photo is read. Each entry still names its photo, and its
  // stamp says the photo does not exist.
  const std::vector<PhotoTagRead> stopped = ReadFolderTags(dir.Path(), names, {&stop, 1});
  EXPECT_EQ(stopped[2].path, dir / "c.jpg");
  EXPECT_FALSE(stopped[2].stamp.photo.exists);

  // Photos of several folders keep their order.
  const std::vector<PhotoTagRead> mixed =
      ReadTagsOfPhotos({dir / "c.jpg", "/nonexistent/x.jpg", dir / "b.jpg"});
  EXPECT_EQ(mixed[0].tags.rating, 4);
  EXPECT_EQ(mixed[1].path, "/nonexistent/x.jpg");
  EXPECT_FALSE(mixed[1].stamp.photo.exists);
  EXPECT_EQ(mixed[2].tags.rating, 3);
}

TEST(PhotoCulling, AProblemIsToldOnceUntilTheSidecarChanges) {
  test::TempDir dir;
  test::WriteBytes(dir / "p.jpg", Photo(-1, ""));
  test::WriteText(dir / "p.jpg.xmp", "not xmp");
  TagProblemLog log;
  // FirstTime is true for a problem the log has not seen for this photo, and false when the same
  // one comes again.
  EXPECT_TRUE(log.FirstTime(ReadPhotoTags(dir / "p.jpg")));
  EXPECT_FALSE(log.FirstTime(ReadPhotoTags(dir / "p.jpg")));
  // New sidecar content of another size counts as a change, so its problem is told again.
  test::WriteText(dir / "p.jpg.xmp", "still not xmp");
  EXPECT_TRUE(log.FirstTime(ReadPhotoTags(dir / "p.jpg")));
  test::WriteText(dir / "p.jpg.xmp", Xmp("1"));
  // Once the sidecar is valid there is no problem to tell, so FirstTime is false.
  EXPECT_FALSE(log.FirstTime(ReadPhotoTags(dir / "p.jpg")));
}

}  // namespace
}  // namespace vantrel
