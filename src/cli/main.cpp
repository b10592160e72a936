// vantrel-cli: the batch converter and scripting face of the core.
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/command.h"
#include "core/util/error.h"
#include "core/version.h"

namespace vantrel::cli {

// A function-local static is built on its first call, so registrations made during static
// initialisation of any translation unit find it already constructed.
static std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

void RegisterCommand(const Command& command) { Registry().push_back(command); }

const std::vector<Command>& Commands() { return Registry(); }

// Folds a possibly multi-line message into one line for the "vantrel-cli NAME: ..." prefix.
// "bad\nvalue\n" becomes "bad value".
std::string OneLine(std::string message) {
  for (char& c : message)
    if (c == '\n' || c == '\r') c = ' ';
  while (!message.empty() && message.back() == ' ') message.pop_back();
  return message;
}

// Makes a file name safe to print on one line. Line breaks and tabs become \n, \r and \t, other
// control bytes and DEL become \xNN, and all other bytes, including UTF-8, pass through.
std::string NameInLine(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\x";
      // High then low nibble. Byte 0x1B is written as "\x1b".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace vantrel::cli

namespace {

using vantrel::cli::Command;
using vantrel::cli::OneLine;

void PrintHelp(std::ostream& out) {
  // Sorting a copy leaves the registry in registration order.
  auto commands = vantrel::cli::Commands();
  std::sort(commands.begin(), commands.end(),
            [](const Command& a, const Command& b) { return std::string(a.name) < b.name; });
  out << "Usage: vantrel-cli COMMAND [OPTIONS] [ARGUMENTS]\n\n"
         "Vantrel's batch converter: applies stored photo edits, converts and resizes images.\n\n"
         "Commands:\n";
  for (const auto& c : commands) out << "  " << c.usage << "\n      " << c.summary << "\n";
  out << "\nOptions:\n  --help     show this help (also: vantrel-cli COMMAND --help)\n"
         "  --version  show the version\n";
}

}  // namespace

// Exit statuses: 0 success, 1 when processing failed, 2 for a usage or argument fault or an
// unknown or missing command.
int main(int argc, char** argv) {
  // Unsyncing from C stdio speeds up C++ stream output. The explicit flushes below keep output
  // ordered.
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  // With no command, the help goes to standard error and the status is 2.
  if (args.empty()) {
    PrintHelp(std::cerr);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(std::cout);
    return 0;
  }
  if (args[0] == "--version") {
    std::cout << "vantrel-cli " << vantrel::kVersion << "\n";
    return 0;
  }
  const auto& commands = vantrel::cli::Commands();
  const auto it = std::find_if(commands.begin(), commands.end(),
                               [&](const Command& c) { return args[0] == c.name; });
  if (it == commands.end()) {
    std::cerr << "vantrel-cli: unknown command \"" << args[0] << "\" (see vantrel-cli --help)\n";
    return 2;
  }
  std::vector<std::string> rest(args.begin() + 1, args.end());
  // A --help anywhere after the command name shows that command's help instead of running it.
  if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
    std::cout << "Usage: vantrel-cli " << it->usage << "\n\n" << it->summary << "\n";
    if (!it->options.empty()) std::cout << "\n" << it->options;
    return 0;
  }
  // Commands get the two streams and whether each one is a terminal.
  vantrel::cli::Context context{std::cout, std::cerr, isatty(1) == 1, isatty(2) == 1};
  try {
    const int status = it->run(rest, context);
    // Flushes before returning so the command's output is complete before the process ends.
    std::cout.flush();
    return status;
  } catch (const vantrel::cli::UsageError& e) {
    // What the command wrote so far comes first, whole, when both streams share a terminal.
    std::cout.flush();
    // Usage faults add the command's usage line after the message.
    std::cerr << "vantrel-cli " << it->name << ": " << OneLine(e.message) << "\nUsage: vantrel-cli "
              << it->usage << "\n";
    return 2;
  } catch (const vantrel::cli::ArgumentError& e) {
    // Argument faults print only the message, without the usage line, and still exit 2.
    std::cerr << "vantrel-cli " << it->name << ": " << OneLine(e.message) << "\n";
    return 2;
  } catch (const std::bad_alloc&) {
    // Allocation failure gets a fixed message instead of the exception's text.
    std::cerr << "vantrel-cli " << it->name << ": There is not enough memory to process this image.\n";
    return 1;
  } catch (const std::exception& e) {
    std::cout.flush();
    // Every other exception, including vantrel::Error, is a processing failure with status 1.
    std::cerr << "vantrel-cli " << it->name << ": " << OneLine(e.what()) << "\n";
    return 1;
  }
}
