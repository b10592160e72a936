// vantrel-cli export: writes photos with their stored edits into one folder, in one format and
// optionally at a new size - the same pipeline as the desktop program's "Export Marked Photos".
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>

#include "cli/args.h"
#include "cli/command.h"
#include "cli/export_inputs.h"
#include "cli/file_checks.h"
#include "core/culling/photo_culling.h"
#include "core/export/export_list.h"
#include "core/export/export_photo.h"
#include "core/io/format_options.h"
#include "core/params/io_params.h"
#include "core/io/image_io.h"
#include "core/store/edit_store.h"
#include "core/store/photo_edits.h"
#include "core/util/cpu.h"
#include "core/util/parallel.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "core/util/path.h"

namespace vantrel::cli {
namespace {

// The first Ctrl+C (or SIGTERM, which is how a session or a service manager asks a program to
// stop) lets the photos being written finish and starts no new one; a second one ends the
// program at once. Files are named only when complete, so even that leaves no partial file.
volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int) {
  gInterrupted = 1;
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

ExportSize ParseExportSize(const Args& args) {
  ExportSize size;
  if (int(args.Has("--size")) + int(args.Has("--scale")) + int(args.Has("--fit")) > 1)
    throw UsageError{"--size, --scale and --fit cannot be used together"};
  if (args.Has("--enlarge") && !args.Has("--fit")) throw UsageError{"--enlarge needs --fit"};
  if (auto text = args.Value("--size")) {
    const auto [w, h] = ParseSize(*text, "--size");
    if (w <= 0 && h <= 0) throw UsageError{"bad size \"" + *text + "\" for --size (WxH, at most one side 0)"};
    RefuseTargetSizeBeyondLimits(w, h);
    size = {ExportSizeMode::Pixels, w, h};
  } else if (auto fit = args.Value("--fit")) {
    // "W" is "Wx0": one side given, the other free, as the batch tools take it.
    const auto [w, h] = fit->find_first_of("xX") == std::string::npos ? std::pair{ParseInt(*fit, "--fit"), 0}
                                                                      : ParseSize(*fit, "--fit");
    if (w <= 0 && h <= 0) throw UsageError{"bad size \"" + *fit + "\" for --fit (WxH, W, Wx0 or 0xH)"};
    RefuseTargetSizeBeyondLimits(w, h);
    size = {ExportSizeMode::Fit, w, h, args.Has("--enlarge")};
  } else if (auto scale = args.Value("--scale")) {
    std::string number = *scale;
    if (!number.empty() && number.back() == '%') number.pop_back();
    const int percent = ParseInt(number, "--scale");
    if (percent <= 0) throw UsageError{"bad value \"" + *scale + "\" for --scale"};
    size = {ExportSizeMode::Percent, percent, percent};
  }
  return size;
}

// "K/N" with 0 <= K < N.
std::pair<int, int> ParseShard(const std::string& text) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) throw UsageError{"bad value \"" + text + "\" for --shard (K/N)"};
  const int k = ParseInt(text.substr(0, slash), "--shard");
  const int n = ParseInt(text.substr(slash + 1), "--shard");
  if (n < 1 || k >= n) throw UsageError{"bad value \"" + text + "\" for --shard (K/N with 0 <= K < N)"};
  return {k, n};
}

// --min-rating N and --label NAME (any of those given).
TagFilter ParseSelection(const Args& args) {
  TagFilter filter;
  if (const auto text = args.Value("--min-rating")) {
    if (text->size() != 1 || (*text)[0] < '0' || (*text)[0] > '5')
      throw UsageError{"bad value \"" + *text + "\" for --min-rating (0-5)"};
    filter.minRating = (*text)[0] - '0';
  }
  for (const std::string& name : args.Values("--label")) {
    const auto label = ColourLabelFromName(name);
    if (!label)
      throw UsageError{"unknown label \"" + name + "\" for --label (Red, Yellow, Green, Blue or Purple)"};
    filter.labels.push_back(*label);
  }
  return filter;
}

// Keeps the photos the selection passes, by their sidecars and XMP. A photo whose sidecar cannot
// be read is not exported (its rating is unknown) and is reported; a missing photo stays for the
// export to report. Returns the number reported.
int SelectByTags(std::vector<std::string>& sources, const TagFilter& filter, Context& context) {
  if (!filter.minRating && filter.labels.empty()) return 0;
  const std::vector<PhotoTagRead> reads = ReadTagsOfPhotos(sources);
  std::vector<std::string> kept;
  int problems = 0;
  for (const PhotoTagRead& r : reads) {
    if (!r.problem.empty()) {
      ++problems;
      context.err << "vantrel-cli export: " << NameInLine(r.path) << ": " << OneLine(r.problem) << "\n";
    } else if (!r.stamp.photo.exists || filter.Passes(r.tags)) {
      kept.push_back(r.path);
    }
  }
  context.out << "selected " << kept.size() << " of " << sources.size() << " photos\n";
  sources = std::move(kept);
  return problems;
}

// One line on a terminal that is drawn again for every photo.
void DrawProgressBar(std::ostream& out, int done, int total, const std::string& name) {
  constexpr int kWidth = 30;
  const int filled = total > 0 ? done * kWidth / total : kWidth;
  std::string line = "\r[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " +
                     std::to_string(done) + "/" + std::to_string(total);
  if (!name.empty()) line += " " + name;
  if (line.size() > 100) line.resize(100);
  out << line << "\x1b[K" << std::flush;
}

int RunExportCommand(const std::vector<std::string>& arguments, Context& context) {
  const Args args(arguments,
                  {"--out", "--format", "--size", "--scale", "--fit", "--params", "--store", "--jobs",
                   "--quality", "--set", "--shard", "--min-rating", "--label", "--files-from", "--name"},
                  {"--keep-both", "--overwrite", "--skip-existing", "--enlarge", "--keep-metadata",
                   "--strip-gps", "--strip-location", "--draft", "--allow-embedded-preview", "--recursive",
                   "--keep-tree", "-0"});
  const auto out = args.Value("--out");
  if (!out || out->empty()) throw UsageError{"--out DIR is required"};
  if (int(args.Has("--keep-both")) + int(args.Has("--overwrite")) + int(args.Has("--skip-existing")) > 1)
    throw UsageError{"--keep-both, --overwrite and --skip-existing exclude each other"};
  // Without --keep-metadata nothing of the photo's own metadata is written, so there is nothing
  // to strip: accepting the option would let a script believe it asked for something.
  for (const char* strip : {"--strip-gps", "--strip-location"})
    if (args.Has(strip) && !args.Has("--keep-metadata"))
      throw UsageError{std::string(strip) +
                       " needs --keep-metadata (without it no metadata of the photos is written)"};
  const ExportSize size = ParseExportSize(args);
  const std::string extension = NormalizeExportExtension(args.ValueOr("--format", ".jpg"));
  if (extension.size() < 2 || !IsWritableExtension(extension))
    throw UsageError{"unknown output format \"" + args.ValueOr("--format", "") + "\""};
  int jobs = LogicalProcessorCount();
  if (auto text = args.Value("--jobs")) {
    jobs = ParseInt(*text, "--jobs");
    if (jobs <= 0) throw UsageError{"bad value \"" + *text + "\" for --jobs"};
  }
  std::pair<int, int> shard{0, 1};
  if (auto text = args.Value("--shard")) shard = ParseShard(*text);
  const TagFilter selection = ParseSelection(args);
  const std::string nameTemplate = args.ValueOr("--name", "");
  if (args.Has("--name")) CheckNameTemplate(nameTemplate);
  if (!FolderExists(*out)) throw Error("The output folder \"" + *out + "\" does not exist");
  std::vector<ExportInput> inputs = GatherExportInputs(args);

  PhotoExportSettings settings;
  settings.store = ChooseEditStore(args);
  settings.size = size;
  settings.keepMetadata = args.Has("--keep-metadata");
  settings.stripLocation = args.Has("--strip-location");
  settings.stripGps = args.Has("--strip-gps") || settings.stripLocation;
  settings.draft = args.Has("--draft");
  settings.allowCameraJpeg = args.Has("--allow-embedded-preview");
  // There is no previous photo: RAW files without stored options are developed with the
  // options a photo opens with.
  ResetRAWParams(settings.loadParams);
  if (auto params = args.Value("--params")) settings.outputParams.LoadFromFile(*params, true);
  // --quality first, so that an explicit --set of the same field has the last word.
  if (auto text = args.Value("--quality")) {
    const int quality = ParseInt(*text, "--quality");
    if (quality < 1 || quality > 100) throw UsageError{"bad value \"" + *text + "\" for --quality (1-100)"};
    SetOutputQuality(settings.outputParams, extension, quality);
  }
  const FormatOptionsPage* page = FormatOptionsPageFor(extension);
  for (const std::string& assignment : args.Values("--set"))
    ApplyFormatParamAssignment(settings.outputParams, assignment, page);

  ExportRequest request;
  std::erase_if(inputs, [&](const ExportInput& input) { return ExportShardOf(input.path, shard.second) != shard.first; });
  for (const ExportInput& input : inputs) request.sources.push_back(input.path);
  const int notReadable = SelectByTags(request.sources, selection, context);
  if (args.Has("--name") || args.Has("--keep-tree")) {
    // The selection keeps the list's order: walk both lists together.
    size_t at = 0;
    for (const std::string& source : request.sources) {
      while (inputs[at].path != source) ++at;
      request.targetStems.push_back(ExportTargetStem(inputs[at++], nameTemplate));
    }
    for (const std::string& stem : request.targetStems)
      if (const size_t slash = stem.rfind('/'); slash != std::string::npos) {
        std::error_code error;
        std::filesystem::create_directories(JoinRelativePath(*out, stem.substr(0, slash)), error);
        if (error) throw Error("Cannot make the folder \"" + stem.substr(0, slash) + "\" in \"" + *out + "\": " + error.message());
      }
  }
  request.folder = *out;
  request.extension = extension;
  request.keepBoth = args.Has("--keep-both");
  request.overwriteTakenNames = args.Has("--overwrite");
  request.jobs = jobs;

  const bool bar = context.stdoutIsTerminal;
  const int total = static_cast<int>(request.sources.size());
  ExportCallbacks callbacks;
  // A script must never hang on a question: without --overwrite every collision is skipped.
  callbacks.askOverwrite = [&](const std::string&) {
    return args.Has("--overwrite") ? OverwriteAnswer::YesToAll : OverwriteAnswer::NoToAll;
  };
  callbacks.cancelRequested = [] { return gInterrupted != 0; };
  if (bar) DrawProgressBar(context.out, 0, total, {});
  callbacks.onPhotoDone = [&](const PhotoOutcome& o, int done, int) {
    std::string line;
    switch (o.status) {
      case PhotoStatus::Written: line = "written " + NameInLine(o.source) + " -> " + NameInLine(o.target); break;
      case PhotoStatus::SkippedExisting:
      case PhotoStatus::SkippedIsSource: line = "skipped " + NameInLine(o.source) + ": " + OneLine(o.message); break;
      case PhotoStatus::Failed: line = "failed  " + NameInLine(o.source) + ": " + OneLine(o.message); break;
      case PhotoStatus::NoTarget: line = "skipped (no file name)"; break;
    }
    if (o.status == PhotoStatus::Failed || !o.warning.empty())
      context.err << (bar ? "\r\x1b[K" : "") << "vantrel-cli export: " << NameInLine(o.source) << ": "
                  << OneLine(o.status == PhotoStatus::Failed ? o.message : o.warning)
                  << (o.message == kCameraJpegNotWritten ? " (--allow-embedded-preview writes it)" : "") << "\n";
    if (bar) {
      if (o.status != PhotoStatus::Written && o.status != PhotoStatus::Failed)
        context.out << "\r\x1b[K" << line << "\n";
      DrawProgressBar(context.out, done, total, NameInLine(FileNameOf(o.target)));
    } else {
      context.out << line << "\n" << std::flush;
    }
  };

  // Photos run side by side on `jobs` threads. Splitting each photo's rows over the worker pool
  // as well would put jobs x cores threads on the cores, and every split waits for its slowest
  // band - under load from other programs, often a band whose thread is not running. With as
  // many photos at once as cores, each photo stays on its own thread.
  const int photosAtOnce = std::min(jobs, std::max(1, static_cast<int>(request.sources.size())));
  if (photosAtOnce > 1) SetMaxParallelism(std::max(1, LogicalProcessorCount() / photosAtOnce));

  gInterrupted = 0;
  const auto previous = std::signal(SIGINT, OnInterrupt);
  const auto previousTerm = std::signal(SIGTERM, OnInterrupt);
  const auto restore = [&] {
    std::signal(SIGINT, previous);
    std::signal(SIGTERM, previousTerm);
  };
  ExportSummary summary;
  try {
    summary = RunExport(request, callbacks, PhotoWriter([&](const PhotoJob& job) {
                          return ExportPhoto(job, settings);
                        }));
  } catch (...) {
    restore();
    throw;
  }
  restore();
  if (bar) context.out << "\r\x1b[K";
  context.out << ExportSummaryText(summary) << (summary.cancelled ? ", cancelled" : "") << "\n";
  if (summary.cancelled) {
    context.err << "vantrel-cli export: Cancelled!\n";
    return 1;
  }
  return summary.failed > 0 || notReadable > 0 ? 1 : 0;
}

// The help's lines that list formats, from the codecs' descriptors: "--format" names every
// format the export offers, "--quality" the formats it reaches. Words past the 96th column
// continue on a line of their own under the text.
std::string WrappedOption(const std::string& option, const std::string& text) {
  constexpr size_t kWidth = 96;
  const std::string indent(23, ' ');
  std::string out, line = "  " + option + std::string(option.size() < 21 ? 21 - option.size() : 1, ' ');
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (line.size() > indent.size() && line.back() != ' ' && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      line = indent + word;
    } else {
      line += (line.back() == ' ' ? "" : " ") + word;
    }
    start = end + 1;
  }
  return out + line + "\n";
}

std::string FormatHelpLine() {
  std::string formats;
  for (const ImageCodec* codec : ExportFormats())
    formats += (formats.empty() ? "" : " ") + ExportEntryExtension(codec->exportEntry).substr(1);
  return WrappedOption("--format EXT", "output format by extension (" + formats + "); default jpg");
}

std::string QualityHelpLine() {
  std::string qualities, rates;
  for (const ImageCodec* codec : ExportFormats()) {
    if (!codec->qualityField) continue;
    const std::string ext = ExportEntryExtension(codec->exportEntry).substr(1);
    std::string& list = codec->qualityDivisor == 1 ? qualities : rates;
    list += (list.empty() ? "" : " ") + ext;
  }
  std::string quality = "1-100: the quality of " + qualities;
  if (!rates.empty()) quality += "; the rate N/100 of " + rates;
  return WrappedOption("--quality N", quality);
}

}  // namespace

VANTREL_CLI_COMMAND(
    "export",
    "export --out DIR [--format EXT] [--size WxH | --fit WxH [--enlarge] | --scale P%] "
    "[--quality N] [--set FIELD=VALUE]... [--params FILE] [--store DIR] "
    "[--keep-both | --overwrite | --skip-existing] "
    "[--keep-metadata [--strip-gps] [--strip-location]] [--shard K/N] [--min-rating N] [--label NAME]... "
    "[--name TEMPLATE] [--keep-tree] [--recursive] [--files-from LIST [-0]] "
    "[--draft] [--allow-embedded-preview] [--jobs N] [FILE...]",
    "Writes each photo with its stored edits into DIR in one format, optionally resized.",
    "  --out DIR            the output folder (must exist)\n" + FormatHelpLine() +
        "  --size WxH           new size in pixels; both sides stretch, a 0 side follows the aspect\n"
    "  --fit WxH            fit inside WxH keeping the aspect; never enlarges without --enlarge;\n"
    "                       W, Wx0 or 0xH: one side, the other free\n"
    "  --enlarge            (with --fit) photos smaller than the box grow to it\n"
    "  --scale P%           new size in per cent of the edited photo\n" + QualityHelpLine() +
        "  --set FIELD=VALUE    (repeatable) any format-parameter field by name, after --params and\n"
    "                       --quality: JPEG_Progressive=true, TIFF_Compression=ioTIFF_LZW\n"
    "  --params FILE        a stored format-parameter set (formatparams.dt form)\n"
    "  --store DIR          the edit store folder (default ~/Documents/Vantrel/NDE); only read\n"
    "  --keep-both          an existing target is kept; the photo is written as NAME New.EXT\n"
    "  --overwrite          existing targets are replaced\n"
    "  --skip-existing      existing targets are left alone (the default)\n"
    "  --keep-metadata      keep EXIF (maker notes too), IPTC and XMP as they are, but\n"
    "                       orientation 1, the new size, no thumbnail, sRGB colour space\n"
    "  --strip-gps          (with --keep-metadata) leave out every coordinate: EXIF GPS,\n"
    "                       XMP GPS* and the like\n"
    "  --strip-location     (with --keep-metadata) also the names of places (IPTC and XMP city,\n"
    "                       sub-location, state, country, location); implies --strip-gps\n"
    "  --shard K/N          export only the FILEs of shard K (0 <= K < N) by a stable hash of the\n"
    "                       file name: N runs over the same list split it without overlap\n"
    "  --min-rating N       only photos rated N (0-5) or more in their sidecars or XMP; rejected\n"
    "                       photos never pass\n"
    "  --label NAME         (repeatable) only photos with one of these colour labels (Red, Yellow,\n"
    "                       Green, Blue, Purple)\n"
    "  --draft              JPEGs whose --size/--fit target is at most half the photo are decoded\n"
    "                       reduced (DCT scaling): faster, not pixel-identical to the default\n"
    "  --allow-embedded-preview  a RAW file whose camera this build cannot develop is written\n"
    "                       from the camera's embedded JPEG (else it fails with one line)\n"
    "  --jobs N             photos exported at once (default: the logical processors)\n"
    "  --name TEMPLATE      target names: %n the photo's name, %e its extension, %i its number in\n"
    "                       the list (1, 2, ...), %d the day it was taken (YYYYMMDD), %% a %\n"
    "  --keep-tree          mirror the photos' folders under DIR (relative paths, or the folders\n"
    "                       below each --recursive FOLDER)\n"
    "  --recursive          a FOLDER given is walked: its photos, then its sub-folders'\n"
    "  --files-from LIST    more photos, one name a line (- for standard input)\n"
    "  -0                   (with --files-from) names separated by NUL bytes instead of lines\n"
    "  FILE...              the photos, in the order their names are given out\n",
    RunExportCommand);

}  // namespace vantrel::cli
