// vantrel-cli resize --filter NAME|INDEX --size WxH [--params FILE] INPUT OUTPUT : one image resampled with one
// of the nineteen filters, read and written through the codec layer (format by extension).
#include <ostream>

#include "cli/args.h"
#include "cli/command.h"
#include "cli/file_checks.h"
#include "core/export/export_list.h"
#include "core/io/image_io.h"
#include "core/resample/resample.h"

namespace vantrel::cli {
namespace {

int RunResize(const std::vector<std::string>& arguments, Context& context) {
  const Args args(arguments, {"--filter", "--size", "--params"}, {});
  args.ExpectPositional(2, 2);
  const auto filterText = args.Value("--filter");
  const auto sizeText = args.Value("--size");
  if (!filterText) throw UsageError{"--filter is required"};
  if (!sizeText) throw UsageError{"--size is required"};
  const auto filter = ParseResampleFilter(*filterText);
  if (!filter) {
    throw UsageError{"unknown filter \"" + *filterText +
                     "\" (none, triangle, hermite, bell, bspline, lanczos3, mitchell, nearest, "
                     "linear, fastlinear, bilinear, bicubic, projectbw, projectwb, wicnearest, "
                     "wiclinear, wiccubic, wicfant, wiccubichq, or 0-18)"};
  }
  const auto [boxWidth, boxHeight] = ParseSize(*sizeText, "--size");
  RefuseTargetSizeBeyondLimits(boxWidth, boxHeight);
  const std::string& input = args.Positional()[0];
  const std::string& output = args.Positional()[1];
  RefuseOutputThatIsInput(input, output);

  TIEBitmap bitmap;
  TIOParams params;
  ReadImageFile(input, bitmap, params);
  ReportLoadWarning(context, "resize", input, params);
  // A side of 0 follows the aspect, as in export (0x0 keeps the input's size).
  const auto [width, height] =
      ExportTargetSize({ExportSizeMode::Pixels, boxWidth, boxHeight}, bitmap.Width(), bitmap.Height());
  CheckTargetSize(width, height);
  Resample(bitmap, width, height, *filter);
  // A stored format-parameter set replaces what the input brought, as the export does.
  if (const auto paramsFile = args.Value("--params")) params.LoadFromFile(*paramsFile);
  WriteImageFile(output, bitmap, params);
  return 0;  // quiet on success
}

}  // namespace

VANTREL_CLI_COMMAND("resize", "resize --filter NAME|INDEX --size WxH [--params FILE] INPUT OUTPUT",
                    "Resamples an image to WxH (a 0 side follows the aspect) with one of the 19 filters.",
                    "  --filter NAME|INDEX  the resampling filter by name or number (0-18; see docs/CLI.md):\n"
                    "                       none triangle hermite bell bspline lanczos3 mitchell nearest\n"
                    "                       linear fastlinear bilinear bicubic projectbw projectwb\n"
                    "                       wicnearest wiclinear wiccubic wicfant wiccubichq\n"
                    "  --size WxH           the new size; both sides given stretch, a 0 side follows the\n"
                    "                       aspect (1920x0), 0x0 keeps the input's size\n"
                    "  --params FILE        a format-parameter set (formatparams.dt form) for the writer\n"
                    "  INPUT OUTPUT         any readable image; OUTPUT's extension chooses the format\n",
                    RunResize);

}  // namespace vantrel::cli
