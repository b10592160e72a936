// vantrel-cli apply --chain FILE.ndeg [--params FILE] INPUT OUTPUT : the export's edit step on
// one file: the chain applied at full resolution, the result written by OUTPUT's extension.
#include "cli/args.h"
#include "cli/command.h"
#include "cli/file_checks.h"
#include "core/effects/effects_list.h"
#include "core/io/image_io.h"

namespace vantrel::cli {
namespace {

int RunApply(const std::vector<std::string>& arguments, Context& context) {
  const Args args(arguments, {"--chain", "--params"}, {});
  args.ExpectPositional(2, 2);
  const auto chainFile = args.Value("--chain");
  if (!chainFile) throw UsageError{"--chain FILE.ndeg is required"};

  RefuseOutputThatIsInput(args.Positional()[0], args.Positional()[1]);

  TIEBitmap bitmap;
  TIOParams params;
  ReadImageFile(args.Positional()[0], bitmap, params);
  ReportLoadWarning(context, "apply", args.Positional()[0], params);
  TIEImageEffectsList chain(&bitmap);  // no view: always full resolution
  chain.SetEnabled(true);
  chain.LoadFromFile(*chainFile);
  chain.Apply();
  if (const auto paramsFile = args.Value("--params")) params.LoadFromFile(*paramsFile);
  WriteImageFile(args.Positional()[1], bitmap, params);
  return 0;
}

}  // namespace

VANTREL_CLI_COMMAND("apply", "apply --chain FILE.ndeg [--params FILE] INPUT OUTPUT",
                    "Applies an effects chain to INPUT at full resolution and writes OUTPUT.",
                    "  --chain FILE.ndeg  the effects chain to apply (required)\n"
                    "  --params FILE      a format-parameter set (formatparams.dt form) for the writer;\n"
                    "                     default: the parameters read from INPUT\n"
                    "  INPUT OUTPUT       any readable image; OUTPUT's extension chooses the format\n",
                    RunApply);

}  // namespace vantrel::cli
