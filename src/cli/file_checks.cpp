#include "cli/file_checks.h"

#include <ostream>

#include "core/io/image_io.h"
#include "core/util/error.h"
#include "core/util/file_io.h"

namespace vantrel::cli {

void RefuseOutputThatIsInput(const std::string& input, const std::string& output) {
  if (SameFile(input, output))
    throw Error("\"" + output + "\" is the input file itself and is never overwritten");
}

void RefuseTargetSizeBeyondLimits(int width, int height) {
  try {
    CheckTargetSize(width, height);
  } catch (const Error& e) {
    throw ArgumentError{e.what()};
  }
}

void ReportLoadWarning(Context& context, const char* command, const std::string& input,
                       const TIOParams& params) {
  if (!params.LoadWarning.empty())
    context.err << "vantrel-cli " << command << ": " << NameInLine(input) << ": " << OneLine(params.LoadWarning)
                << "\n";
}

}  // namespace vantrel::cli
