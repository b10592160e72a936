// vantrel-cli info [--json] FILE : the three tabs of the image information window.
#include <filesystem>
#include <ostream>

#include "cli/args.h"
#include "cli/command.h"
#include "core/culling/photo_culling.h"
#include "core/image/bitmap.h"
#include "core/io/image_io.h"
#include "core/params/io_params.h"
#include "core/info/image_info.h"
#include "core/metadata/metadata_io.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "core/util/json_writer.h"

namespace vantrel::cli {
namespace {

void PrintRows(std::ostream& out, const char* title, const std::vector<InfoRow>& rows) {
  if (*title) out << title << "\n";
  size_t width = 0;
  for (const InfoRow& r : rows) width = std::max(width, r.label.size());
  // One row a line: a value holding a line feed (a file name, a caption) is escaped.
  for (const InfoRow& r : rows)
    out << "  " << r.label << std::string(width - r.label.size() + 2, ' ') << NameInLine(r.value) << "\n";
}

void JsonRows(JsonWriter& j, const char* key, const std::vector<InfoRow>& rows) {
  j.Key(key).BeginObject();
  for (const InfoRow& r : rows) j.Key(r.label).String(r.value);
  j.EndObject();
}

int RunInfo(const std::vector<std::string>& arguments, Context& context) {
  const Args args(arguments, {}, {"--json"});
  args.ExpectPositional(1, 1);
  std::string path = args.Positional()[0];
  // A directory, FIFO or device is named for what it is, and a file that cannot be read is a
  // failure, not an empty "0 x 0" photo.
  RequireRegularFile(path);
  path = std::filesystem::absolute(path).lexically_normal().string();

  // Decode when a codec can (the pixels give the distinct colours); the loaders fill the
  // metadata of every container (camera RAW included) as they go. A file no codec decodes
  // still shows what its metadata says.
  TIOParams params;
  TIEBitmap bitmap;
  bool decoded = false;
  try {
    ReadImageFile(path, bitmap, params);
    decoded = true;
  } catch (const Error&) {
    params.SetDefaultParams();
  }
  if (!decoded) {
    TIOParams meta;
    if (ReadFileMetadata(path, meta, true)) params = meta;
  }
  params.FileName = path;

  const int64_t colours = decoded ? CountDistinctColours(bitmap) : -1;
  const auto general = GeneralInfoRows(path, params, colours);
  const auto exif = ExifInfoRows(path, params);
  const auto iptc = IptcInfoRows(path, params, true);
  const auto iptcRaw = IptcInfoRows(path, params, false);
  // The photo's sidecars and its own XMP: a damaged sidecar is told, the other sources still read.
  const PhotoTagRead tags = ReadPhotoTags(path);
  if (!tags.problem.empty()) context.err << "vantrel-cli info: warning: " << OneLine(tags.problem) << "\n";
  const std::vector<std::string> keywords = tags.tags.keywords.Shown();

  if (args.Has("--json")) {
    JsonWriter j;
    j.BeginObject();
    JsonRows(j, "general", general);
    j.Key("exif_enabled").Bool(params.EXIF_HasEXIFData);
    JsonRows(j, "exif", exif);
    JsonRows(j, "iptc", iptc);
    j.Key("iptc_raw").BeginArray();
    for (const InfoRow& r : iptcRaw) {
      j.BeginArray(true);
      j.String(r.label);
      j.String(r.value);
      j.EndArray();
    }
    j.EndArray();
    j.Key("rating").Int(tags.tags.rating);
    if (tags.tags.label == ColourLabel::None) j.Key("label").Null();
    else j.Key("label").String(ColourLabelName(tags.tags.label));
    j.Key("keywords").BeginArray(true);
    for (const std::string& k : keywords) j.String(k);
    j.EndArray();
    j.EndObject();
    context.out << j.Take();
    return 0;
  }
  PrintRows(context.out, "General", general);
  context.out << "\nEXIF" << (params.EXIF_HasEXIFData ? "" : " (no EXIF information)") << "\n";
  PrintRows(context.out, "", exif);
  context.out << "\n";
  PrintRows(context.out, "IPTC (Photoshop fields)", iptc);
  context.out << "\n";
  PrintRows(context.out, "IPTC (raw)", iptcRaw);
  context.out << "\n";
  std::string keywordList;
  for (const std::string& k : keywords) keywordList += (keywordList.empty() ? "" : ", ") + k;
  const char* rating[] = {"rejected", "unrated", "1 star", "2 stars", "3 stars", "4 stars", "5 stars"};
  PrintRows(context.out, "Rating, label and keywords",
            {{"Rating", rating[tags.tags.rating + 1]},
             {"Label", tags.tags.label == ColourLabel::None ? "none" : std::string(ColourLabelName(tags.tags.label))},
             {"Keywords", keywordList}});
  return 0;
}

}  // namespace

VANTREL_CLI_COMMAND("info", "info [--json] FILE",
                    "Prints the image information window's General, EXIF and IPTC data.",
                    "  --json  one JSON object (general, exif_enabled, exif, iptc, iptc_raw, rating, label,\n"
                    "          keywords) instead of text\n"
                    "  FILE    the image to describe\n",
                    RunInfo);

}  // namespace vantrel::cli
