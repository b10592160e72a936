// vantrel-cli md5 FILE... : the edit-store key of each file, in md5sum's layout.
#include <ostream>

#include "cli/args.h"
#include "cli/command.h"
#include "core/store/md5.h"
#include "core/util/error.h"

namespace vantrel::cli {
namespace {

// md5sum's line: a name holding a backslash, a line feed or a carriage return is written with
// them escaped (\\, \n, \r) and the line starts with a backslash, so that every line stays
// one line and reads back.
std::string Md5SumLine(const std::string& key, const std::string& path) {
  if (path.find_first_of("\\\n\r") == std::string::npos) return key + "  " + path;
  std::string escaped;
  for (const char c : path) {
    if (c == '\\') escaped += "\\\\";
    else if (c == '\n') escaped += "\\n";
    else if (c == '\r') escaped += "\\r";
    else escaped += c;
  }
  return "\\" + key + "  " + escaped;
}

int RunMd5(const std::vector<std::string>& arguments, Context& context) {
  const Args args(arguments, {}, {});
  args.ExpectPositional(1, -1);
  int status = 0;
  for (const auto& path : args.Positional()) {
    std::string key;
    try {
      key = ComputeFileMD5OrThrow(path);
    } catch (const Error& e) {
      context.err << "vantrel-cli md5: " << OneLine(e.what()) << "\n";
      status = 1;
      continue;
    }
    context.out << Md5SumLine(key, path) << "\n";
  }
  return status;
}

}  // namespace

VANTREL_CLI_COMMAND("md5", "md5 FILE...",
                    "Prints the edit-store key (upper-case MD5) of each file as \"HEX  PATH\".",
                    "  FILE...  the files to digest; unreadable ones are reported and give exit status 1\n",
                    RunMd5);

}  // namespace vantrel::cli
