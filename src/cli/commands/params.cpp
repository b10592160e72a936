// vantrel-cli params dump FILE : a stored parameter set (".nder", "formatparams.dt") as JSON.
#include <ostream>

#include "cli/args.h"
#include "cli/command.h"
#include "core/io/io_params.h"

namespace vantrel::cli {
namespace {

int RunParams(const std::vector<std::string>& arguments, Context& context) {
  const Args args(arguments, {}, {});
  args.ExpectPositional(2, 2);
  if (args.Positional()[0] != "dump") throw UsageError{"unknown action \"" + args.Positional()[0] + "\""};
  TIOParams params;
  params.LoadFromFile(args.Positional()[1], true);
  context.out << TIOParamsToJson(params);
  return 0;
}

}  // namespace

VANTREL_CLI_COMMAND("params", "params dump FILE",
                    "Prints a stored format-parameter set (.nder, formatparams.dt) as JSON.",
                    RunParams);

}  // namespace vantrel::cli
