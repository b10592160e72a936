// The export's new size rules (fit, a side that follows the aspect), the stable shard of a file
// name, and the format-options table with the set/get of fields by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/export/export_list.h"
#include "core/io/format_options.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "core/util/error.h"

namespace vantrel {
namespace {

TEST(ExportSizeRules, FitAndFollowingSides) {
  using M = ExportSizeMode;
  struct Case {
    ExportSize size;
    int w, h, ew, eh;
  };
  const Case cases[] = {
      // A side of 0 follows the aspect: 1920 x Round(3000 x 1920 / 4000) = 1440.
      {{M::Pixels, 1920, 0}, 4000, 3000, 1920, 1440},
      {{M::Pixels, 0, 1000}, 4000, 3000, 1333, 1000},  // 1333.33
      {{M::Pixels, 3, 0}, 4, 3, 3, 2},                 // 2.25 -> 2
      {{M::Pixels, 5, 0}, 4, 3, 5, 4},                 // 3.75 -> 4
      {{M::Pixels, 2, 0}, 4, 3, 2, 2},                 // 1.5 -> 2 (halves to even)
      {{M::Pixels, 0, 1}, 4, 3, 1, 1},                 // 1.33 -> 1
      {{M::Pixels, 1, 0}, 1000, 1, 1, 1},              // 0.001 would vanish: 1 at least
      // Fit inside 1920 x 1920: the longer side binds.
      {{M::Fit, 1920, 1920}, 6000, 4000, 1920, 1280},
      {{M::Fit, 1920, 1920}, 4000, 6000, 1280, 1920},
      {{M::Fit, 1920, 1080}, 4000, 3000, 1440, 1080},  // height binds: 1440 x 1080
      {{M::Fit, 1000, 1000}, 3001, 2001, 1000, 667},   // 666.78 -> 667
      {{M::Fit, 100, 100}, 300, 150, 100, 50},
      // Never enlarged without the flag, also when only one side is below the box.
      {{M::Fit, 1920, 1920}, 800, 600, 800, 600},
      {{M::Fit, 1920, 1920, true}, 800, 600, 1920, 1440},
      {{M::Fit, 1920, 1920}, 1920, 1920, 1920, 1920},
      {{M::Fit, 1000, 500}, 800, 600, 667, 500},  // one side larger: shrinks (666.67 -> 667)
      // One side of the box given, the other free (--fit 1920, 1920x0, 0x1080).
      {{M::Fit, 1920, 0}, 4000, 6000, 1920, 2880},     // a portrait taller than 1920: the width binds
      {{M::Fit, 0, 1080}, 6000, 4000, 1620, 1080},
      {{M::Fit, 1000, 0}, 3001, 2001, 1000, 667},      // 666.78 -> 667
      {{M::Fit, 1920, 0}, 800, 5000, 800, 5000},       // narrow enough already: kept
      {{M::Fit, 1920, 0, true}, 800, 600, 1920, 1440},
      {{M::Fit, 0, 0}, 800, 600, 800, 600},
  };
  for (const auto& c : cases) {
    const auto [w, h] = ExportTargetSize(c.size, c.w, c.h);
    EXPECT_EQ(w, c.ew) << c.w << "x" << c.h << " into " << c.size.width << "x" << c.size.height;
    EXPECT_EQ(h, c.eh) << c.w << "x" << c.h << " into " << c.size.width << "x" << c.size.height;
  }
}

TEST(ExportShard, StableDisjointAndWhole) {
  // FNV-1a 64 of "a.jpg" is 5478518674395084737, which is 6 modulo 7 (worked out separately).
  EXPECT_EQ(ExportShardOf("a.jpg", 7), 6);
  // The folder does not count: the same name on another machine's mount lands alike.
  EXPECT_EQ(ExportShardOf("/mnt/photos/a.jpg", 7), 6);
  EXPECT_EQ(ExportShardOf("x.jpg", 1), 0);
  std::set<std::string> seen;
  for (int n : {2, 3, 5}) {
    std::set<std::string> all;
    for (int i = 0; i < 200; ++i) {
      const std::string name = "IMG_" + std::to_string(1000 + i) + ".JPG";
      const int shard = ExportShardOf("dir/" + name, n);
      ASSERT_GE(shard, 0);
      ASSERT_LT(shard, n);
      all.insert(name);
    }
    EXPECT_EQ(all.size(), 200u);
  }
  // Every shard of 4 gets some of 200 names (a hash that ignored the digits would not).
  std::set<int> used;
  for (int i = 0; i < 200; ++i) used.insert(ExportShardOf("IMG_" + std::to_string(i) + ".JPG", 4));
  EXPECT_EQ(used.size(), 4u);
}

TEST(FormatOptions, EveryPageEditsRealFieldsAndItsDefaultsAreTheSetsDefaults) {
  const TIOParams defaults;
  for (const auto& page : FormatOptionsPages()) {
    ASSERT_FALSE(page.options.empty()) << page.name;
    for (const auto& option : page.options) {
      if (option.kind == FormatOptionKind::Choice) {
        ASSERT_FALSE(option.choices.empty()) << option.field;
        for (const auto& choice : option.choices)
          for (const auto& [field, value] : choice.sets) {
            EXPECT_TRUE(IsFormatParamField(field)) << page.name << " " << field;
            TIOParams p;
            EXPECT_NO_THROW(SetFormatParam(p, field, value)) << field << "=" << value;
          }
      } else {
        EXPECT_TRUE(IsFormatParamField(option.field)) << page.name << " " << option.field;
      }
      // What the page shows for a fresh set is the option's default.
      EXPECT_EQ(GetFormatOptionValue(defaults, option), option.defaultValue)
          << page.name << " " << option.field;
    }
  }
}

TEST(FormatOptions, PagesOfTheDialogsFormats) {
  // The formats whose "Parameters..." button is enabled, plus WebP and AVIF.
  for (const char* ext : {".jpg", ".tif", ".gif", ".bmp", ".pcx", ".png", ".tga", ".j2k", ".pdf",
                          ".webp", ".avif", "JPG", "photo.TIF"})
    EXPECT_NE(FormatOptionsPageFor(ext), nullptr) << ext;
  for (const char* ext : {".psd", ".ico", ".jp2", ".hdp", ".ppm", ".pgm", ".dicom", ""})
    EXPECT_EQ(FormatOptionsPageFor(ext), nullptr) << ext;
  EXPECT_EQ(FormatOptionsPageFor(".jpg")->fileType, 3);
  EXPECT_EQ(FormatOptionsPageFor(".png")->fileType, 8);
  EXPECT_EQ(FormatOptionsPageFor(".tif")->fileType, 1);
  EXPECT_EQ(FormatOptionsPageFor(".j2k")->fileType, 14);
  EXPECT_EQ(FormatOptionsPageFor(".pdf")->fileType, 18);
}

TEST(FormatOptions, SetAndGetByName) {
  TIOParams p;
  struct Case {
    const char* field;
    const char* value;
    const char* readBack;
  };
  const Case cases[] = {
      {"JPEG_Quality", "90", "90"},
      {"JPEG_Progressive", "true", "true"},
      {"JPEG_Progressive", "0", "false"},
      {"TIFF_Compression", "ioTIFF_LZW", "ioTIFF_LZW"},
      {"TIFF_Compression", "9", "ioTIFF_ZIP"},
      {"J2000_Rate", "0.25", "0.25"},
      {"PNG_Background", "#FF8000", "#FF8000"},
      {"PDF_Title", "Holiday", "Holiday"},
      {"WEBP_Quality", "70", "70"},
      {"WEBP_Lossless", "true", "true"},
      {"AVIF_Quality", "45", "45"},
  };
  for (const auto& c : cases) {
    SetFormatParam(p, c.field, c.value);
    EXPECT_EQ(GetFormatParam(p, c.field), c.readBack) << c.field;
  }
  EXPECT_EQ(p.PNG_Background.r, 255);
  EXPECT_EQ(p.PNG_Background.g, 128);
  EXPECT_EQ(p.PNG_Background.b, 0);
  // Linked fields move together.
  SetFormatParam(p, "ImageIndex", "2");
  EXPECT_EQ(p.TIFF_ImageIndex, 2);
  EXPECT_EQ(p.GIF_ImageIndex, 2);
  // The dictionary options survive the stored form.
  TIOParams back;
  back.LoadFromStream(p.SaveToBytes());
  EXPECT_EQ(WebpQuality(back), 70);
  EXPECT_TRUE(WebpLossless(back));
  EXPECT_EQ(AvifQuality(back), 45);
  EXPECT_EQ(WebpQuality(TIOParams()), 80);
}

TEST(FormatOptions, RefusalsNameTheFieldAndChangeNothing) {
  struct Case {
    const char* assignment;
    const char* ext;
    const char* mentions;
  };
  const Case cases[] = {
      {"NoSuchField=1", ".jpg", "NoSuchField"},
      {"JPEG_Quality=abc", ".jpg", "JPEG_Quality"},
      {"JPEG_Quality=0", ".jpg", "JPEG_Quality must be between 1 and 100"},
      {"JPEG_Quality=101", nullptr, "JPEG_Quality must be between 1 and 100"},
      {"JPEG_Progressive=maybe", ".jpg", "JPEG_Progressive"},
      {"TIFF_Compression=ioTIFF_FOO", ".tif", "TIFF_Compression"},
      {"TIFF_Compression=12", ".tif", "TIFF_Compression"},
      {"PNG_Background=red", ".png", "PNG_Background"},
      {"PNG_Compression=10", ".png", "PNG_Compression must be between 0 and 9"},
      {"IPTC_Info=x", ".jpg", "IPTC_Info"},  // a list, not settable from text
      {"JPEG_Quality", ".jpg", "FIELD=VALUE"},
      {"=5", ".jpg", "FIELD=VALUE"},
  };
  for (const auto& c : cases) {
    TIOParams p;
    const auto before = p.SaveToBytes();
    try {
      ApplyFormatParamAssignment(p, c.assignment, c.ext ? FormatOptionsPageFor(c.ext) : nullptr);
      ADD_FAILURE() << c.assignment << " was accepted";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
    }
    EXPECT_EQ(p.SaveToBytes(), before) << c.assignment;
  }
}

TEST(FormatOptions, ChoicesSetSeveralFields) {
  const FormatOptionsPage* png = FormatOptionsPageFor(".png");
  const FormatOption* colors = FindFormatOption(*png, "BitsPerSample");
  ASSERT_NE(colors, nullptr);
  TIOParams p;
  SetFormatOptionValue(p, *colors, "2");
  EXPECT_EQ(p.BitsPerSample, 1);
  EXPECT_EQ(p.SamplesPerPixel, 1);
  EXPECT_EQ(GetFormatOptionValue(p, *colors), "2");
  SetFormatOptionValue(p, *colors, "256");
  EXPECT_EQ(p.BitsPerSample, 8);
  EXPECT_EQ(p.SamplesPerPixel, 1);
  EXPECT_THROW(SetFormatOptionValue(p, *colors, "17"), Error);
  const FormatOption* paper = FindFormatOption(*FormatOptionsPageFor(".pdf"), "PDF_PaperWidth");
  ASSERT_NE(paper, nullptr);
  SetFormatOptionValue(p, *paper, "Letter landscape");
  EXPECT_EQ(p.PDF_PaperWidth, 792);
  EXPECT_EQ(p.PDF_PaperHeight, 612);
}

TEST(FormatOptions, QualityByFormat) {
  TIOParams p;
  SetOutputQuality(p, ".jpg", 55);
  EXPECT_EQ(p.JPEG_Quality, 55);
  SetOutputQuality(p, ".webp", 66);
  EXPECT_EQ(WebpQuality(p), 66);
  SetOutputQuality(p, ".avif", 44);
  EXPECT_EQ(AvifQuality(p), 44);
  SetOutputQuality(p, ".j2k", 25);
  EXPECT_DOUBLE_EQ(p.J2000_Rate, 0.25);
  SetOutputQuality(p, ".jp2", 50);
  EXPECT_DOUBLE_EQ(p.J2000_Rate, 0.5);
  EXPECT_THROW(SetOutputQuality(p, ".png", 50), Error);
  EXPECT_THROW(SetOutputQuality(p, ".jpg", 0), Error);
}

// Each format is declared once, in its codec's descriptor; the lists built from the
// descriptors must hold together.
TEST(FormatDescriptors, EveryWriterIsOfferedOnceAndItsOptionsAndQualityReachRealFields) {
  const std::vector<const ImageCodec*> offered = ExportFormats();
  ASSERT_FALSE(offered.empty());
  EXPECT_STREQ(offered.front()->name, "JPEG");  // the choice of a first run
  std::set<std::string> extensions;
  std::set<int> ranks;
  for (const ImageCodec* codec : offered) {
    const std::string ext = ExportEntryExtension(codec->exportEntry);
    EXPECT_TRUE(extensions.insert(ext).second) << ext;
    EXPECT_TRUE(ranks.insert(codec->exportRank).second) << codec->name;
    // The entry's extension is written by the codec that offers it.
    EXPECT_EQ(CodecForExtension(ext), codec) << codec->exportEntry;
    EXPECT_TRUE(IsWritableExtension(ext)) << codec->exportEntry;
    // A page exactly where the codec declares options, serving the offered extension.
    const FormatOptionsPage* page = FormatOptionsPageFor(ext);
    EXPECT_EQ(page != nullptr, !codec->options.empty()) << ext;
    if (page) {
      EXPECT_EQ(page->fileType, codec->fileType) << ext;
      EXPECT_EQ(page->options.size(), codec->options.size()) << ext;
    }
    // The common quality lands on the field the descriptor names, as N / divisor.
    TIOParams p;
    if (!codec->qualityField) {
      EXPECT_THROW(SetOutputQuality(p, ext, 50), Error) << ext;
      continue;
    }
    SetOutputQuality(p, ext, 50);
    const double expected = 50.0 / codec->qualityDivisor;
    EXPECT_DOUBLE_EQ(std::stod(GetFormatParam(p, codec->qualityField)), expected) << ext;
  }
  // Every codec with a writer is offered (HEIF as AVIF, its one written member).
  for (const ImageCodec& codec : ImageCodecs())
    if (codec.write) {
      EXPECT_NE(std::find(offered.begin(), offered.end(), &codec), offered.end()) << codec.name;
    }
  // Every page belongs to an offered format, in the dialog's order.
  size_t at = 0;
  for (const FormatOptionsPage& page : FormatOptionsPages()) {
    const auto it = std::find_if(
        offered.begin() + static_cast<long>(at), offered.end(),
        [&](const ImageCodec* c) { return c->fileType == page.fileType && !c->options.empty(); });
    ASSERT_NE(it, offered.end()) << page.name;
    at = static_cast<size_t>(it - offered.begin()) + 1;
  }
}

TEST(FormatDescriptors, DefaultsAreStatedOnce) {
  // A stored field's default is the parameter set's own (the field table's), never a second
  // figure on the page: the JPEG quality a fresh set writes is the page's.
  const TIOParams fresh;
  const FormatOptionsPage* jpeg = FormatOptionsPageFor(".jpg");
  ASSERT_NE(jpeg, nullptr);
  const FormatOption* quality = FindFormatOption(*jpeg, "JPEG_Quality");
  ASSERT_NE(quality, nullptr);
  EXPECT_EQ(quality->defaultValue, std::to_string(fresh.JPEG_Quality));
  // A dictionary option's default is the one its page declares, and the writer reads it.
  for (const char* ext : {".webp", ".avif"}) {
    const FormatOptionsPage* page = FormatOptionsPageFor(ext);
    ASSERT_NE(page, nullptr) << ext;
    for (const FormatOption& o : page->options) {
      EXPECT_TRUE(o.inDictionary) << o.field;
      EXPECT_EQ(GetFormatParam(fresh, o.field), o.defaultValue) << o.field;
    }
  }
  EXPECT_EQ(std::to_string(WebpQuality(fresh)),
            FindFormatOption(*FormatOptionsPageFor(".webp"), "WEBP_Quality")->defaultValue);
  EXPECT_EQ(std::to_string(AvifQuality(fresh)),
            FindFormatOption(*FormatOptionsPageFor(".avif"), "AVIF_Quality")->defaultValue);
  // Every choice shows one of its entries on a fresh set.
  for (const FormatOptionsPage& page : FormatOptionsPages())
    for (const FormatOption& o : page.options)
      if (o.kind == FormatOptionKind::Choice) {
        EXPECT_FALSE(o.defaultValue.empty()) << page.name << " " << o.field;
      }
  // The dictionary's values are clamped to the page's range, as the writers take them.
  TIOParams p;
  p.Dict.Insert("WEBP_Quality", DictValue::Int(500));
  p.Dict.Insert("AVIF_Quality", DictValue::Int(-3));
  EXPECT_EQ(WebpQuality(p), 100);
  EXPECT_EQ(AvifQuality(p), 1);
}

}  // namespace
}  // namespace vantrel
