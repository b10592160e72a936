#pragma once
// A small option parser shared by the subcommands: "--name value", "--name=value", flags and
// positional arguments; "--" ends the options. Unknown options are usage errors.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vantrel::cli {

class Args {
 public:
  // `valued` are options that take a value, `flags` those that do not.
  Args(const std::vector<std::string>& args, const std::set<std::string>& valued,
       const std::set<std::string>& flags);

  bool Has(const std::string& name) const { return present_.count(name) != 0; }
  // The last value given (an option given twice takes the later one).
  std::optional<std::string> Value(const std::string& name) const;
  // Every value given, in order (repeatable options such as --set).
  std::vector<std::string> Values(const std::string& name) const;
  std::string ValueOr(const std::string& name, const std::string& fallback) const;
  const std::vector<std::string>& Positional() const { return positional_; }

  // Throws UsageError unless the positional count is within [min, max] (max < 0: unbounded).
  void ExpectPositional(int min, int max) const;

 private:
  std::map<std::string, std::vector<std::string>> values_;
  std::set<std::string> present_;
  std::vector<std::string> positional_;
};

// "1920x1080" -> {1920, 1080}; throws UsageError otherwise.
std::pair<int, int> ParseSize(const std::string& text, const std::string& option);
// Whole non-negative number; throws UsageError otherwise.
int ParseInt(const std::string& text, const std::string& option);

}  // namespace vantrel::cli
