// vantrel-cli export: writes photos with their stored edits into one folder, in one format and
// optionally at a new size - the same pipeline as the desktop program's "Export Marked Photos".
#include <csignal>
#include <ostream>
#include <string>

#include "cli/args.h"
#include "cli/command.h"
#include "core/export/export_list.h"
#include "core/export/export_photo.h"
#include "core/io/io_params.h"
#include "core/io/image_io.h"
#include "core/store/edit_store.h"
#include "core/store/photo_edits.h"
#include "core/util/cpu.h"
#include "core/util/error.h"
#include "core/util/file_io.h"
#include "core/util/path.h"

namespace vantrel::cli {
namespace {

// The first Ctrl+C lets the photos being written finish and starts no new one; a second one
// ends the program at once.
volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int) {
  gInterrupted = 1;
  std::signal(SIGINT, SIG_DFL);
}

ExportSize ParseExportSize(const Args& args) {
  ExportSize size;
  if (args.Has("--size") && args.Has("--scale"))
    throw UsageError{"--size and --scale cannot be used together"};
  if (auto text = args.Value("--size")) {
    const auto [w, h] = ParseSize(*text, "--size");
    if (w <= 0 || h <= 0) throw UsageError{"bad size \"" + *text + "\" for --size (WxH)"};
    size = {ExportSizeMode::Pixels, w, h};
  } else if (auto scale = args.Value("--scale")) {
    std::string number = *scale;
    if (!number.empty() && number.back() == '%') number.pop_back();
    const int percent = ParseInt(number, "--scale");
    if (percent <= 0) throw UsageError{"bad value \"" + *scale + "\" for --scale"};
    size = {ExportSizeMode::Percent, percent, percent};
  }
  return size;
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
  const Args args(arguments, {"--out", "--format", "--size", "--scale", "--params", "--store", "--jobs"},
                  {"--keep-both", "--overwrite", "--skip-existing"});
  args.ExpectPositional(1, -1);
  const auto out = args.Value("--out");
  if (!out || out->empty()) throw UsageError{"--out DIR is required"};
  if (int(args.Has("--keep-both")) + int(args.Has("--overwrite")) + int(args.Has("--skip-existing")) > 1)
    throw UsageError{"--keep-both, --overwrite and --skip-existing exclude each other"};
  const ExportSize size = ParseExportSize(args);
  const std::string extension = NormalizeExportExtension(args.ValueOr("--format", ".jpg"));
  if (extension.size() < 2 || !IsWritableExtension(extension))
    throw UsageError{"unknown output format \"" + args.ValueOr("--format", "") + "\""};
  int jobs = LogicalProcessorCount();
  if (auto text = args.Value("--jobs")) {
    jobs = ParseInt(*text, "--jobs");
    if (jobs <= 0) throw UsageError{"bad value \"" + *text + "\" for --jobs"};
  }
  if (!FolderExists(*out)) throw Error("The output folder \"" + *out + "\" does not exist");

  PhotoExportSettings settings;
  settings.store = args.Has("--store") ? EditStore(*args.Value("--store")) : EditStore();
  settings.size = size;
  // There is no previous photo: RAW files without stored options are developed with the
  // options a photo opens with.
  ResetRAWParams(settings.loadParams);
  if (auto params = args.Value("--params")) settings.outputParams.LoadFromFile(*params, true);

  ExportRequest request;
  request.sources = args.Positional();
  request.folder = *out;
  request.extension = extension;
  request.keepBoth = args.Has("--keep-both");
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
      case PhotoStatus::Written: line = "written " + o.source + " -> " + o.target; break;
      case PhotoStatus::SkippedExisting:
      case PhotoStatus::SkippedIsSource: line = "skipped " + o.source + ": " + o.message; break;
      case PhotoStatus::Failed: line = "failed  " + o.source + ": " + o.message; break;
      case PhotoStatus::NoTarget: line = "skipped (no file name)"; break;
    }
    if (o.status == PhotoStatus::Failed)
      context.err << (bar ? "\r\x1b[K" : "") << "vantrel-cli export: " << o.source << ": "
                  << o.message << "\n";
    if (bar) {
      if (o.status != PhotoStatus::Written && o.status != PhotoStatus::Failed)
        context.out << "\r\x1b[K" << line << "\n";
      DrawProgressBar(context.out, done, total, FileNameOf(o.target));
    } else {
      context.out << line << "\n" << std::flush;
    }
  };

  gInterrupted = 0;
  const auto previous = std::signal(SIGINT, OnInterrupt);
  ExportSummary summary;
  try {
    summary = RunExport(request, callbacks, [&](const std::string& source, const std::string& target) {
      ExportPhotoFile(source, target, settings);
    });
  } catch (...) {
    std::signal(SIGINT, previous);
    throw;
  }
  std::signal(SIGINT, previous);
  if (bar) context.out << "\r\x1b[K";
  context.out << summary.written << " written, " << summary.skipped << " skipped, "
              << summary.failed << " failed" << (summary.cancelled ? ", cancelled" : "") << "\n";
  if (summary.cancelled) {
    context.err << "vantrel-cli export: Cancelled!\n";
    return 1;
  }
  return summary.failed > 0 ? 1 : 0;
}

}  // namespace

VANTREL_CLI_COMMAND(
    "export",
    "export --out DIR [--format EXT] [--size WxH | --scale P%] [--params FILE] [--store DIR] "
    "[--keep-both | --overwrite | --skip-existing] [--jobs N] FILE...",
    "Writes each photo with its stored edits into DIR in one format, optionally resized.",
    RunExportCommand);

}  // namespace vantrel::cli
