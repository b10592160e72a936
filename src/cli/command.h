#pragma once
// Subcommands of vantrel-cli. Each lives in commands/<name>.cpp and registers itself with
// VANTREL_CLI_COMMAND; main.cpp only dispatches.
#include <iosfwd>
#include <string_view>
#include <string>
#include <vector>

namespace vantrel::cli {

struct Context {
  std::ostream& out;
  std::ostream& err;
  bool stdoutIsTerminal = false;
  bool stderrIsTerminal = false;
};

// Returns the exit status. Throwing vantrel::Error prints its message and exits with 1;
// throwing UsageError prints the message and the command's usage and exits with 2; throwing
// ArgumentError prints the message and exits with 2.
using CommandFunction = int (*)(const std::vector<std::string>& args, Context& context);

struct Command {
  const char* name;
  const char* usage;    // "md5 FILE..."
  const char* summary;  // one line for --help
  std::string options;  // "COMMAND --help": one line per option and its meaning (may be "")
  CommandFunction run;
};

struct UsageError {
  std::string message;
};

// An argument that is well formed but names something unusable (an edit store folder that is
// missing, a file, unreadable): exit status 2 and the message alone, before any work is done.
struct ArgumentError {
  std::string message;
};

// A message as one line: line breaks a library put into it become spaces.
std::string OneLine(std::string message);
// A file name as it goes into a one-line message: control characters (a line feed in a name)
// written as \n, \r, \t or \xNN, so that every line of output stays one line; other bytes,
// a backslash included, as they are.
std::string NameInLine(std::string_view name);

void RegisterCommand(const Command& command);
const std::vector<Command>& Commands();

struct Registrar {
  explicit Registrar(const Command& command) { RegisterCommand(command); }
};

}  // namespace vantrel::cli

#define VANTREL_CLI_CONCAT2(a, b) a##b
#define VANTREL_CLI_CONCAT(a, b) VANTREL_CLI_CONCAT2(a, b)
#define VANTREL_CLI_COMMAND(name, usage, summary, options, function) \
  static const ::vantrel::cli::Registrar VANTREL_CLI_CONCAT(registrar_, __LINE__)( \
      ::vantrel::cli::Command{name, usage, summary, options, function})
