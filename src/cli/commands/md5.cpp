// vantrel-cli md5 FILE... : the edit-store key of each file, in md5sum's layout.
#include <ostream>

#include "cli/args.h"
#include "cli/command.h"
#include "core/store/md5.h"

namespace vantrel::cli {
namespace {

int RunMd5(const std::vector<std::string>& arguments, Context& context) {
  const Args args(arguments, {}, {});
  args.ExpectPositional(1, -1);
  int status = 0;
  for (const auto& path : args.Positional()) {
    const std::string key = ComputeFileMD5(path);
    if (key.empty()) {
      context.err << "vantrel-cli md5: " << path << ": cannot read the file\n";
      status = 1;
      continue;
    }
    context.out << key << "  " << path << "\n";
  }
  return status;
}

}  // namespace

VANTREL_CLI_COMMAND("md5", "md5 FILE...",
                    "Prints the edit-store key (upper-case MD5) of each file as \"HEX  PATH\".",
                    "  FILE...  the files to digest; unreadable ones are reported and give exit status 1\n",
                    RunMd5);

}  // namespace vantrel::cli
