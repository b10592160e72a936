/*
 * Splits a subcommand's arguments in one pass into option values, flags and positional words,
 * checking each option against the valued and flag sets the caller passes. Values are kept per
 * option in the order given, so Value returns the last one and Values returns all of them.
 * ParseInt and ParseSize check numeric text. Every problem is reported by throwing UsageError.
 */
#include "cli/args.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "cli/command.h"

namespace vantrel::cli {

Args::Args(const std::vector<std::string>& args, const std::set<std::string>& valued,
           const std::set<std::string>& flags) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and every word after "--" are positional. A word such as "-5" counts as an option
    // name and fails as unknown unless a set lists it.
    if (optionsEnded || a.size() < 2 || a[0] != '-' || a == "-") {
      positional_.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = a, value;
    bool inlineValue = false;
    // Only "--" options split at the first '=': "--chain=a=b" gives the name "--chain" and the
    // value "a=b". A single-dash word keeps the '=' inside its name.
    if (const size_t eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inlineValue = true;
    }
    if (valued.count(name)) {
      if (!inlineValue) {
        if (i + 1 >= args.size()) throw UsageError{"option " + name + " needs a value"};
        // The next word is taken as the value even when it starts with '-', so "--chain --params"
        // makes "--params" the chain value.
        value = args[++i];
      }
      values_[name].push_back(value);
      present_.insert(name);
    } else if (flags.count(name) && !inlineValue) {
      present_.insert(name);
    } else {
      throw UsageError{"unknown option " + name};
    }
  }
}

std::optional<std::string> Args::Value(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

std::vector<std::string> Args::Values(const std::string& name) const {
  auto it = values_.find(name);
  // An option that was never given yields an empty list.
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}

std::string Args::ValueOr(const std::string& name, const std::string& fallback) const {
  return Value(name).value_or(fallback);
}

void Args::ExpectPositional(int min, int max) const {
  const int n = static_cast<int>(positional_.size());
  if (n < min) throw UsageError{"missing arguments"};
  if (max >= 0 && n > max) throw UsageError{"too many arguments"};
}

int ParseInt(const std::string& text, const std::string& option) {
  // Allowing digits only refuses signs, spaces and empty text before strtol runs. errno catches
  // values beyond long, and the INT_MAX test catches those that fit in long but not in int.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    throw UsageError{"bad value \"" + text + "\" for " + option};
  errno = 0;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (errno != 0 || v > INT_MAX) throw UsageError{"bad value \"" + text + "\" for " + option};
  return static_cast<int>(v);
}

std::pair<int, int> ParseSize(const std::string& text, const std::string& option) {
  // The text splits at the first x or X: "1920x1080" parses "1920" and "1080"; "x1080" fails in
  // ParseInt on the empty width.
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) throw UsageError{"bad size \"" + text + "\" for " + option + " (WxH)"};
  return {ParseInt(text.substr(0, x), option), ParseInt(text.substr(x + 1), option)};
}

}  // namespace vantrel::cli
