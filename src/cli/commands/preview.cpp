// vantrel-cli preview --chain FILE.ndeg INPUT OUTPUT : what the main view shows for a photo and
// its chain: the reduced fast preview (at most 2,000,000 pixels and 1600 a side) with the crop
// margins scaled to it.
#include "cli/args.h"
#include "cli/command.h"
#include "cli/file_checks.h"
#include "core/effects/effects_list.h"
#include "core/io/image_io.h"

namespace vantrel::cli {
namespace {

int RunPreview(const std::vector<std::string>& arguments, Context& context) {
  const Args args(arguments, {"--chain"}, {});
  args.ExpectPositional(2, 2);
  const auto chainFile = args.Value("--chain");
  if (!chainFile) throw UsageError{"--chain FILE.ndeg is required"};

  RefuseOutputThatIsInput(args.Positional()[0], args.Positional()[1]);

  TIEBitmap bitmap;
  TIOParams params;
  ReadImageFile(args.Positional()[0], bitmap, params);
  ReportLoadWarning(context, "preview", args.Positional()[0], params);
  TIEImageEffectsList chain(&bitmap);
  ChainView view;
  view.Tag = kFastPreviewMarker;  // as the main window's view
  chain.SetView(view);
  chain.SetEnabled(true);
  chain.LoadFromFile(*chainFile);
  chain.Update(true);
  WriteImageFile(args.Positional()[1], bitmap, params);
  return 0;
}

}  // namespace

VANTREL_CLI_COMMAND("preview", "preview --chain FILE.ndeg INPUT OUTPUT",
                    "Writes the fast preview the main view would show for INPUT and the chain.",
                    "  --chain FILE.ndeg  the effects chain (required)\n"
                    "  INPUT OUTPUT       reduced to the preview size, the chain applied, OUTPUT written\n",
                    RunPreview);

}  // namespace vantrel::cli
