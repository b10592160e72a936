// vantrel-cli params dump FILE : a stored parameter set (".nder", "formatparams.dt") as JSON.
// vantrel-cli params write FILE [--from FILE] [--format EXT] --set FIELD=VALUE... : writes a
// "formatparams.dt" for the desktop program's export (or for export --params).
#include <ostream>

#include "cli/args.h"
#include "cli/command.h"
#include "core/export/export_list.h"
#include "core/io/format_options.h"
#include "core/params/io_params.h"

namespace vantrel::cli {
namespace {

// Both actions take exactly two positionals, the action and the file, so "params write" with no
// FILE fails here as a usage error.
int RunParams(const std::vector<std::string>& arguments, Context& context) {
  const Args args(arguments, {"--set", "--from", "--format"}, {});
  args.ExpectPositional(2, 2);
  const std::string& action = args.Positional()[0];
  const std::string& file = args.Positional()[1];
  if (action == "dump") {
    // Options that only shape a written set are refused for dump rather than silently ignored.
    if (args.Has("--set") || args.Has("--from") || args.Has("--format"))
      throw UsageError{"dump takes no options"};
    TIOParams params;
    params.LoadFromFile(file, true);
    context.out << TIOParamsToJson(params);
    return 0;
  }
  // Anything other than dump or write ends here, before any file is read.
  if (action != "write") throw UsageError{"unknown action \"" + action + "\""};
  TIOParams params;
  // Without --from the set starts from TIOParams' defaults; with it, the stored set is the base
  // that the --set assignments change.
  if (const auto from = args.Value("--from")) params.LoadFromFile(*from, true);
  const FormatOptionsPage* page = nullptr;
  if (const auto format = args.Value("--format")) {
    // The extension is normalised before lookup. A format that exists but has no options page is
    // refused the same way as an unknown one.
    page = FormatOptionsPageFor(NormalizeExportExtension(*format));
    if (!page) throw UsageError{"the format \"" + *format + "\" has no options"};
    // Choosing a format also stamps its FileType into the set. Any later --set assignments are
    // checked against this page.
    params.FileType = page->fileType;
  }
  // Every assignment is checked before the file is touched.
  for (const std::string& assignment : args.Values("--set"))
    ApplyFormatParamAssignment(params, assignment, page);
  // Saving comes last, so an assignment that throws leaves FILE as it was.
  params.SaveToFile(file);
  return 0;
}

}  // namespace

// The usage string here is what the help output and a UsageError print for this command.
VANTREL_CLI_COMMAND(
    "params", "params dump FILE | params write FILE [--from FILE] [--format EXT] --set FIELD=VALUE...",
    "Prints a stored format-parameter set as JSON, or writes one (formatparams.dt).",
    "  dump FILE              print the set stored in FILE (.nder, formatparams.dt) as JSON\n"
    "  write FILE             write a set to FILE (atomically): the defaults, or --from's set,\n"
    "                         with the --set assignments applied\n"
    "  --from FILE            (write) start from the set stored in FILE\n"
    "  --format EXT           (write) check values against EXT's options and set its FileType\n"
    "  --set FIELD=VALUE      (write, repeatable) any single-valued field by its name:\n"
    "                         JPEG_Quality=90, JPEG_Progressive=true, TIFF_Compression=ioTIFF_LZW,\n"
    "                         PNG_Background=#FFFFFF, WEBP_Quality=75, AVIF_Quality=50;\n"
    "                         an unknown field or a bad value is refused and nothing is written\n",
    RunParams);

}  // namespace vantrel::cli
