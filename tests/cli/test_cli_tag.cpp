// Ratings, colour labels and keywords on the command line (tag, info --json, export's
// selection), checked against exiftool: what it writes in sidecars and inside photos is read,
// what we write it reads back field for field, and the other programs' data in a sidecar stays.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/culling/photo_culling.h"
#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "support/synthetic_dng.h"
#include "support/test_support.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using test::RunProcess;
using Strings = std::vector<std::string>;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Drops only trailing newlines and spaces, so the count printed by grep can be compared as plain
// text.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Writes an 8 x 6 image filled with one colour, so every photo made here has the same pixels.
void WritePhoto(const std::string& path) {
  TIEBitmap b(8, 6, PixelFormat::BGR24);
  b.Fill(TRGB{40, 90, 160});
  WriteImageFile(path, b, TIOParams());
}

// Passing -q twice silences warnings as well as messages, and -overwrite_original edits the file
// in place without leaving a backup copy beside it. A non-zero exit fails the test with exiftool's
// stderr.
void Exiftool(const Strings& args) {
  Strings all = {"-q", "-q", "-overwrite_original"};
  all.insert(all.end(), args.begin(), args.end());
  const auto r = RunProcess("exiftool", all);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// exiftool's reading of our four fields, one line each, "-" for a field that is not there.
std::string ExiftoolFields(const std::string& file) {
  // -s3 prints values only, -f prints "-" for an absent tag, -n keeps numbers unconverted (a
  // reject shows as -1), and -sep joins list items with ";". The four lines come in the order the
  // tags are named here.
  const auto r =
      RunProcess("exiftool", {"-s3", "-f", "-n", "-sep", ";", "-XMP-xmp:Rating", "-XMP-xmp:Label",
                              "-XMP-dc:Subject", "-XMP-lr:HierarchicalSubject", file});
  return r.out;
}

// Our reading, as info --json gives it.
struct Seen {
  // Each field holds the raw JSON text after its key up to the end of the line, trailing comma
  // included, e.g. "3," or "\"Green\"," or "[]".
  std::string rating, label, keywords;
};
Seen OurFields(const std::string& file) {
  const auto r = RunCli({"info", "--json", file});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  auto after = [&](const std::string& key) {
    // The key is matched only at two-space indent after a newline, so only a top-level key of the
    // JSON object matches.
    const size_t at = r.out.find("\n  \"" + key + "\": ");
    // A key that is not found gives "(absent)", which no expected value equals, so the test fails
    // with a readable value.
    if (at == std::string::npos) return std::string("(absent)");
    // The 7 skips the newline, two spaces, two quotes, the colon and the space. For "rating" the
    // value starts 6 + 7 = 13 characters after the match.
    const size_t start = at + key.size() + 7;
    return r.out.substr(start, r.out.find('\n', start) - start);
  };
  return {after("rating"), after("label"), after("keywords")};
}

void ExpectSeen(const std::string& file, const std::string& rating, const std::string& label,
                const std::string& keywords) {
  const Seen s = OurFields(file);
  EXPECT_EQ(s.rating, rating) << file;
  EXPECT_EQ(s.label, label) << file;
  EXPECT_EQ(s.keywords, keywords) << file;
}

// Every test in this fixture is skipped when exiftool is not installed. Each test gets its own
// temporary folder.
class CliTag : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveTool("exiftool")) GTEST_SKIP() << "exiftool not installed";
  }
  test::TempDir dir_;
};

// The steps act on one sidecar in turn, so each expected line reflects all earlier steps. " | "
// around a level is trimmed to "|". Subject takes each level as a flat keyword, while
// HierarchicalSubject keeps the paths.
TEST_F(CliTag, SidecarsReadBackByExiftoolFieldForField) {
  const std::string photo = dir_ / "IMG_0001.JPG";
  WritePhoto(photo);
  const std::vector<uint8_t> bytes = test::ReadBytes(photo);
  // The time and inode are taken now so the photo can later be shown untouched, not just rewritten
  // with equal bytes.
  struct stat before;
  ASSERT_EQ(::stat(photo.c_str(), &before), 0);
  const struct {
    Strings args;
    std::string exiftool;  // Rating, Label, Subject, HierarchicalSubject
  } steps[] = {
      {{"--rating", "4"}, "4\n-\n-\n-\n"},
      {{"--label", "red", "--add-keyword", "Animals | Dog", "--add-keyword", "Sea"},
       "4\nRed\nAnimals;Dog;Sea\nAnimals|Dog;Sea\n"},
      {{"--reject"}, "-1\nRed\nAnimals;Dog;Sea\nAnimals|Dog;Sea\n"},
      {{"--add-keyword", "Animals|Cat", "--remove-keyword", "Animals|Dog"},
       "-1\nRed\nSea;Animals;Cat\nSea;Animals|Cat\n"},
      {{"--unrate", "--no-label", "--label", "Purple"}, ""},  // refused: both label options
      {{"--unrate", "--label", "Purple"}, "0\nPurple\nSea;Animals;Cat\nSea;Animals|Cat\n"},
      {{"--no-label", "--remove-keyword", "Sea", "--remove-keyword", "Animals|Cat"},
       "0\n-\n-\n-\n"},
  };
  for (const auto& step : steps) {
    Strings args = {"tag"};
    args.insert(args.end(), step.args.begin(), step.args.end());
    args.push_back(photo);
    const auto r = RunCli(args);
    // An empty expectation marks a refused step: exit 2, and the sidecar is not checked because it
    // must stay as the previous step left it.
    if (step.exiftool.empty()) {
      EXPECT_EQ(r.exitCode, 2);
      continue;
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each accepted step reports the photo and the sidecar it wrote, which is NAME.EXT.xmp.
    EXPECT_EQ(r.out, "tagged " + photo + " -> " + photo + ".xmp\n");
    EXPECT_EQ(ExiftoolFields(photo + ".xmp"), step.exiftool) << step.args[0];
  }
  // The photo is never written: the same bytes, the same time, the same edit store key.
  EXPECT_EQ(test::ReadBytes(photo), bytes);
  struct stat after;
  ASSERT_EQ(::stat(photo.c_str(), &after), 0);
  // An unchanged inode means the photo was not replaced by a new file, and an equal nanosecond
  // mtime means it was not written in place.
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ino, before.st_ino);
  // Asking for what is already there writes nothing.
  const auto again = RunCli({"tag", "--unrate", photo});
  EXPECT_EQ(again.out, "unchanged " + photo + "\n");
}

// Sidecars of both names and XMP inside photos of each kind, as exiftool writes them.
TEST_F(CliTag, ReadsWhatExiftoolWrote) {
  // The same rating, label and keywords go into every file kind and sidecar, so one set of
  // expectations serves all.
  const Strings fields = {"-XMP-xmp:Rating=3", "-XMP-xmp:Label=Green", "-XMP-dc:Subject=Places",
                          "-XMP-dc:Subject=Lyon", "-XMP-lr:HierarchicalSubject=Places|Lyon"};
  // Only the hierarchical path shows in keywords; the flat Subject entries "Places" and "Lyon" do
  // not appear separately.
  const std::string expected[] = {"3,", "\"Green\",", "[\"Places|Lyon\"]"};
  auto exiftoolInto = [&](const std::string& file) {
    Strings args = fields;
    args.push_back(file);
    Exiftool(args);
  };
  // With -o and no source file, exiftool creates a new XMP file holding just these tags.
  auto exiftoolSidecar = [&](const std::string& sidecar) {
    Strings args = {"-o", sidecar};
    args.insert(args.end(), fields.begin(), fields.end());
    const auto r = RunProcess("exiftool", args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  };
  const std::string jpeg = dir_ / "base.jpg";
  WritePhoto(jpeg);
  for (const char* ext : {"jpg", "png", "tif", "webp", "avif"}) {
    const std::string photo = dir_ / (std::string("embedded.") + ext);
    // A resize to the same 8 x 6 size with filter 0 is used only to produce each format from the
    // JPEG.
    ASSERT_EQ(RunCli({"resize", "--filter", "0", "--size", "8x6", jpeg, photo}).exitCode, 0) << ext;
    exiftoolInto(photo);
    ExpectSeen(photo, expected[0], expected[1], expected[2]);
  }
  const std::string dng = dir_ / "raw.dng";
  test::WriteSyntheticDng(dng, 64, 48, true);
  exiftoolInto(dng);
  ExpectSeen(dng, expected[0], expected[1], expected[2]);

  for (const char* sidecar : {"a.jpg.xmp", "a.xmp"}) {
    const std::string photo = dir_ / "a.jpg";
    // Both sidecar names are removed first, so each round has exactly one sidecar and shows that
    // name alone is read.
    fs::remove(dir_ / "a.jpg.xmp"), fs::remove(dir_ / "a.xmp");
    WritePhoto(photo);
    exiftoolSidecar(dir_ / sidecar);
    ExpectSeen(photo, expected[0], expected[1], expected[2]);
  }
  // Windows' rating tag in EXIF, alone.
  const std::string windows = dir_ / "windows.jpg";
  WritePhoto(windows);
  // With only EXIF's rating present, the label is null and the keywords are empty.
  Exiftool({"-IFD0:Rating=2", windows});
  ExpectSeen(windows, "2,", "null,", "[]");
}

// Every source written by exiftool into one photo's files; taking them away one by one shows the
// next in order: NAME.EXT.xmp, NAME.xmp, the XMP in the photo, EXIF's rating.
TEST_F(CliTag, SourcesAreTakenInOrder) {
  const std::string photo = dir_ / "shot.jpg";
  WritePhoto(photo);
  // The photo holds EXIF rating 1 and embedded XMP with rating 2 and label Yellow. The two
  // sidecars hold rating 3 and keywords only.
  Exiftool({"-IFD0:Rating=1", "-XMP-xmp:Rating=2", "-XMP-xmp:Label=Yellow", photo});
  ASSERT_EQ(RunProcess("exiftool", {"-o", dir_ / "shot.xmp", "-XMP-xmp:Rating=3"}).exitCode, 0);
  ASSERT_EQ(RunProcess("exiftool", {"-o", dir_ / "shot.jpg.xmp", "-XMP-dc:Subject=Only keywords"})
                .exitCode,
            0);
  // The cases act in turn on the same files. In "all four" each field comes from the first source
  // that has it: keywords from NAME.EXT.xmp, the rating from NAME.xmp and the label from the
  // photo's XMP.
  const struct {
    const char* what;
    std::string remove;  // before reading
    std::string rating, label, keywords;
  } cases[] = {
      {"all four", "", "3,", "\"Yellow\",", "[\"Only keywords\"]"},
      {"NAME.EXT.xmp gone", "shot.jpg.xmp", "3,", "\"Yellow\",", "[]"},
      {"NAME.xmp gone", "shot.xmp", "2,", "\"Yellow\",", "[]"},
      {"the photo's XMP gone", "-XMP:all=", "1,", "null,", "[]"},
      {"EXIF's rating gone", "-IFD0:Rating=", "0,", "null,", "[]"},
  };
  for (const auto& c : cases) {
    // A removal starting with "-" is an exiftool deletion applied to the photo. Any other
    // non-empty one is a file name removed from the folder. The first case removes nothing.
    if (c.remove.rfind("-", 0) == 0)
      Exiftool({c.remove, photo});
    else if (!c.remove.empty())
      fs::remove(dir_ / c.remove);
    ExpectSeen(photo, c.rating, c.label, c.keywords);
  }
}

// A darktable-style edit history (declared to exiftool as darktable's namespace), digiKam's tag
// list and an MWG face region in one sidecar: after our change, exiftool reads every one of them
// as before; only our fields and the toolkit's name differ.
TEST_F(CliTag, OtherProgramsDataInTheSidecarStays) {
  // Declares a darktable XMP namespace to exiftool, with history as an ordered list of structures,
  // so those tags can be written and dumped like known ones.
  const std::string config = dir_ / "darktable.config";
  test::WriteText(config, R"(%Image::ExifTool::UserDefined = (
    'Image::ExifTool::XMP::Main' => {
        darktable => { SubDirectory => { TagTable => 'Image::ExifTool::UserDefined::darktable' } },
    },
);
my %step = (
    NAMESPACE => 'darktable',
    operation => { }, enabled => { Writable => 'boolean' }, modversion => { Writable => 'integer' },
    params => { }, multi_name => { }, multi_priority => { Writable => 'integer' },
    blendop_version => { Writable => 'integer' }, blendop_params => { },
);
%Image::ExifTool::UserDefined::darktable = (
    GROUPS => { 0 => 'XMP', 1 => 'XMP-darktable', 2 => 'Image' },
    NAMESPACE => { 'darktable' => 'http://darktable.sf.net/' },
    WRITABLE => 'string',
    history => { List => 'Seq', Struct => \%step },
    history_end => { Writable => 'integer' },
    xmp_version => { Writable => 'integer' },
);
1;
)");
  const std::string photo = dir_ / "DSC_0042.NEF";
  test::WriteSyntheticDng(photo, 64, 48, false);
  const std::string sidecar = photo + ".xmp";
  // The sidecar holds our four fields and the other programs' data: a two-step history, two
  // digiKam tags, two face regions, a title, a creator and a city.
  const auto w = RunProcess(
      "exiftool",
      {"-config", config, "-o", sidecar, "-XMP-xmp:Rating=2", "-XMP-xmp:Label=Red",
       "-XMP-dc:Subject=Ann", "-XMP-lr:HierarchicalSubject=People|Ann",
       "-XMP-darktable:xmp_version=5", "-XMP-darktable:history_end=2",
       "-XMP-darktable:history={operation=exposure,enabled=true,modversion=6,params=0000000033,"
       "multi_name=,"
       "multi_priority=0,blendop_version=13,blendop_params=gz11eJxjYGBgYAFiCQYYOOEEIjUl}",
       "-XMP-darktable:history+={operation=colorbalancergb,enabled=false,modversion=5,params=abc,"
       "multi_name=second,multi_priority=1,blendop_version=13,blendop_params=xyz}",
       "-XMP-digiKam:TagsList=People/Ann", "-XMP-digiKam:TagsList=Places/Home",
       "-XMP-mwg-rs:RegionInfo={AppliedToDimensions={W=4000,H=3000,Unit=pixel},RegionList=[{Area={"
       "X=0.5,"
       "Y=0.4,W=0.1,H=0.2,Unit=normalized},Name=Ann,Type=Face},{Area={X=0.2,Y=0.3,W=0.05,H=0.1,"
       "Unit=normalized},Name=Bob,Type=Face}]}",
       "-XMP-dc:Title=At home", "-XMP-dc:Creator=Eve", "-XMP-photoshop:City=Lyon"});
  ASSERT_EQ(w.exitCode, 0) << w.err;

  // exiftool's dump as a set of its top-level properties, each with everything nested in it.
  auto dump = [&] {
    // -X prints the tags as RDF/XML, and -struct keeps structures nested instead of flattening
    // them into separate tags.
    const auto r = RunProcess("exiftool", {"-config", config, "-X", "-struct", sidecar});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> blocks;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
      // A line with two leading spaces continues the current property. A line with one space
      // before "<" starts a new one. Lines with no indent, such as the RDF wrapper, are dropped.
      if (line.rfind("  ", 0) == 0 && !blocks.empty())
        blocks.back() += "\n" + line;
      else if (line.rfind(" <", 0) == 0)
        blocks.push_back(line);
    }
    std::vector<std::string> kept;
    for (const std::string& b : blocks) {
      // Our four fields are expected to change, and the System, ExifTool and XMPToolkit entries
      // change with the file itself, so all of them are left out of the comparison.
      const bool ours = Contains(b, "<XMP-xmp:Rating>") || Contains(b, "<XMP-xmp:Label>") ||
                        Contains(b, "<XMP-dc:Subject>") ||
                        Contains(b, "<XMP-lr:HierarchicalSubject>");
      const bool file =
          Contains(b, "<System:") || Contains(b, "<ExifTool:") || Contains(b, "<XMP-x:XMPToolkit>");
      if (!ours && !file) kept.push_back(b);
    }
    // Sorting makes the comparison independent of the order in which properties are written back.
    std::sort(kept.begin(), kept.end());
    return kept;
  };
  const std::vector<std::string> before = dump();
  // This guards against a dump that found almost nothing, which would make the equality after
  // tagging pass trivially.
  ASSERT_GE(before.size(), 7u);
  // The second history step and the second face name are checked so that losing later list items
  // cannot pass unnoticed.
  for (const char* part :
       {"<XMP-darktable:History>", "<XMP-digiKam:TagsList>", "<XMP-mwg-rs:RegionInfo ",
        "colorbalancergb", "<XMP-mwg-rs:Name>Bob</XMP-mwg-rs:Name>"})
    EXPECT_TRUE(std::any_of(before.begin(), before.end(), [&](const std::string& b) {
      return Contains(b, part);
    })) << part;

  const auto r =
      RunCli({"tag", "--rating", "5", "--label", "Blue", "--add-keyword", "Places|Home", photo});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(dump(), before);
  // "Ann" stays, and adding Places|Home adds "Places" and "Home" to Subject. "People" is not added
  // to Subject, since exiftool wrote only "Ann" there.
  EXPECT_EQ(ExiftoolFields(sidecar), "5\nBlue\nAnn;Places;Home\nPeople|Ann;Places|Home\n");
  // The darktable history is still a sequence, in its order.
  const auto seq = RunProcess("grep", {"-c", "rdf:Seq", sidecar});
  EXPECT_NE(Trim(seq.out), "0");
}

TEST_F(CliTag, ADamagedSidecarIsToldAndLeftAlone) {
  const std::string photo = dir_ / "d.jpg";
  WritePhoto(photo);
  // The rating 4 embedded in the photo is the source that must still be read once the sidecar is
  // found damaged.
  Exiftool({"-XMP-xmp:Rating=4", photo});
  const std::string sidecar = dir_ / "d.jpg.xmp";
  // The XML stops inside an open element, so the sidecar is not well formed.
  const std::string damaged =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/"
      "1999/02/22-rdf-syntax-ns#\"><rdf:Description xmp:Rating=\"1\"";
  test::WriteText(sidecar, damaged);
  const std::string told =
      "The sidecar \"" + sidecar + "\" is damaged (not well-formed XMP) and is left as it is";

  // Tagging fails with exit 1 and one exact line, and the damaged sidecar keeps its bytes.
  const auto tag = RunCli({"tag", "--rating", "2", photo});
  EXPECT_EQ(tag.exitCode, 1);
  EXPECT_EQ(tag.err, "vantrel-cli tag: " + photo + ": " + told + "\n");
  EXPECT_EQ(test::ReadText(sidecar), damaged);

  // Information: the warning once, the other sources still read.
  const auto info = RunCli({"info", "--json", photo});
  EXPECT_EQ(info.exitCode, 0);
  EXPECT_EQ(info.err, "vantrel-cli info: warning: " + told + "\n");
  // The embedded rating 4 is still reported even though the sidecar claims 1.
  EXPECT_TRUE(Contains(info.out, "\"rating\": 4,"));

  // Export by rating: its rating is not known, so it is not exported, and the run fails.
  const std::string out = dir_ / "out";
  fs::create_directory(out);
  const auto exported = RunCli({"export", "--out", out, "--min-rating", "1", photo});
  EXPECT_EQ(exported.exitCode, 1);
  EXPECT_EQ(exported.err, "vantrel-cli export: " + photo + ": " + told + "\n");
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_EQ(test::ReadText(sidecar), damaged);
}

// Each refused command line exits 2 with this exact first line, prints nothing on stdout and
// creates no sidecar.
TEST(CliTagOptions, RefusedBeforeAnyFileIsTouched) {
  test::TempDir dir;
  const std::string photo = dir / "p.jpg";
  WritePhoto(photo);
  const struct {
    Strings args;
    std::string firstLine;
  } cases[] = {
      {{"--rating", "6"},
       "vantrel-cli tag: bad value \"6\" for --rating (0 to 5 stars; --reject rejects)"},
      {{"--rating", "-1"},
       "vantrel-cli tag: bad value \"-1\" for --rating (0 to 5 stars; --reject rejects)"},
      {{"--rating", "3", "--reject"},
       "vantrel-cli tag: --rating, --reject and --unrate exclude each other"},
      {{"--label", "Orange"},
       "vantrel-cli tag: unknown label \"Orange\" for --label (Red, Yellow, Green, Blue or "
       "Purple)"},
      {{"--label", "Red", "--no-label"},
       "vantrel-cli tag: --label and --no-label exclude each other"},
      {{"--add-keyword", "A||B"},
       "vantrel-cli tag: The keyword \"A||B\" has an empty level (--add-keyword)"},
      {{"--add-keyword", ""}, "vantrel-cli tag: A keyword cannot be empty (--add-keyword)"},
      {{"--add-keyword", "x", "--remove-keyword", " x "},
       "vantrel-cli tag: the keyword \"x\" is both added and removed"},
      {{},
       "vantrel-cli tag: nothing to change (--rating, --reject, --unrate, --label, --no-label, "
       "--add-keyword, "
       "--remove-keyword)"},
      {{"--stars", "3"}, "vantrel-cli tag: unknown option --stars"},
  };
  for (const auto& c : cases) {
    Strings args = {"tag"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(photo);
    const auto r = RunCli(args);
    EXPECT_EQ(r.exitCode, 2) << c.firstLine;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(photo + ".xmp")) << c.firstLine;
  }
  // A file that fails does not stop the others; each failure is one line.
  const auto r = RunCli({"tag", "--rating", "1", dir / "missing.jpg", photo, dir.Path()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2);
  EXPECT_TRUE(fs::exists(photo + ".xmp"));
}

// kill -9 in the middle of tagging a few hundred photos: every sidecar reads whole, either as it
// was or as changed, and nothing else is left in the folder.
TEST(CliTagKill, LeavesEverySidecarWhole) {
  test::TempDir dir;
  // The 100000-byte attribute makes every sidecar large, so writes take long enough for the kill
  // to land in the middle of one.
  const std::string history(100000, 'h');  // another program's bulky data
  Strings photos;
  WritePhoto(dir / "p0.jpg");
  const std::vector<uint8_t> photo = test::ReadBytes(dir / "p0.jpg");
  // Every photo is a copy of p0.jpg and gets its own sidecar with rating 1, so the folder holds
  // 600 files.
  for (int i = 0; i < 300; ++i) {
    photos.push_back(dir / ("p" + std::to_string(i) + ".jpg"));
    test::WriteBytes(photos.back(), photo);
    test::WriteText(photos.back() + ".xmp",
                    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                    "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                    "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
                    "xmp:Rating=\"1\" photoshop:History=\"" +
                        history + "\"/></rdf:RDF></x:xmpmeta>");
  }
  Strings args = {"tag", "--rating", "3"};
  args.insert(args.end(), photos.begin(), photos.end());
  RunCli(args, {.whileRunning =
                    [&](pid_t pid) {
                      // Waits up to 2000 x 2 ms for the first photo to read rating 3, then kills
                      // the process with SIGKILL while later sidecars are still being written.
                      for (int i = 0; i < 2000 && ReadPhotoTags(photos[0]).tags.rating != 3; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                      ::kill(pid, SIGKILL);
                    },
                .killAfterSeconds = 60});
  int changed = 0;
  // Each sidecar must parse without a problem and hold either the old rating 1 or the new 3. At
  // least the first must have changed.
  for (const PhotoTagRead& r : ReadTagsOfPhotos(photos)) {
    EXPECT_EQ(r.problem, "") << r.path;
    EXPECT_TRUE(r.tags.rating == 1 || r.tags.rating == 3) << r.path;
    changed += r.tags.rating == 3;
  }
  EXPECT_GE(changed, 1);
  // Exactly 600 entries means no extra file was left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 600);
}

TEST(CliExportSelection, ByRatingAndLabel) {
  test::TempDir dir;
  const struct {
    const char* name;
    Strings tag;
  } photos[] = {
      {"unrated.jpg", {}},
      {"two-red.jpg", {"--rating", "2", "--label", "Red"}},
      {"four-blue.jpg", {"--rating", "4", "--label", "Blue"}},
      {"five.jpg", {"--rating", "5"}},
      {"rejected-red.jpg", {"--reject", "--label", "Red"}},
  };
  Strings all;
  for (const auto& p : photos) {
    WritePhoto(dir / p.name);
    all.push_back(dir / p.name);
    if (p.tag.empty()) continue;
    Strings args = {"tag"};
    args.insert(args.end(), p.tag.begin(), p.tag.end());
    args.push_back(dir / p.name);
    ASSERT_EQ(RunCli(args).exitCode, 0);
  }
  const struct {
    Strings selection;
    Strings written;
  } cases[] = {
      {{"--min-rating", "0"}, {"five.jpg", "four-blue.jpg", "two-red.jpg", "unrated.jpg"}},
      {{"--min-rating", "3"}, {"five.jpg", "four-blue.jpg"}},
      {{"--label", "Red"}, {"rejected-red.jpg", "two-red.jpg"}},
      {{"--label", "red", "--label", "BLUE"}, {"four-blue.jpg", "rejected-red.jpg", "two-red.jpg"}},
      {{"--min-rating", "1", "--label", "Red"}, {"two-red.jpg"}},
  };
  for (const auto& c : cases) {
    const std::string out = dir / "out";
    // The output folder is emptied each time, so the listing shows only this case's files.
    fs::remove_all(out);
    fs::create_directory(out);
    Strings args = {"export", "--out", out};
    args.insert(args.end(), c.selection.begin(), c.selection.end());
    args.insert(args.end(), all.begin(), all.end());
    const auto r = RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The summary reports how many of the five inputs were selected, and that count must match the
    // files written.
    EXPECT_TRUE(Contains(r.out, "selected " + std::to_string(c.written.size()) + " of 5 photos\n"))
        << r.out;
    Strings written;
    for (const auto& e : fs::directory_iterator(out))
      written.push_back(e.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, c.written) << c.selection[0];
  }
  // Out-of-range ratings and an unknown label are usage errors, exit 2.
  for (const Strings& bad :
       {Strings{"--min-rating", "6"}, Strings{"--min-rating", "-1"}, Strings{"--label", "Pink"}}) {
    Strings args = {"export", "--out", dir.Path()};
    args.insert(args.end(), bad.begin(), bad.end());
    args.push_back(all[0]);
    EXPECT_EQ(RunCli(args).exitCode, 2) << bad[1];
  }
}

}  // namespace
}  // namespace vantrel
