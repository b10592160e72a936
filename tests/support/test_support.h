#pragma once
// Helpers shared by the tests: a temporary folder that cleans itself up, small file helpers and
// running a program (the real vantrel-cli) with its output captured.
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
std::vector<uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);

struct ProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs `program` with `args` (no shell), stdin from /dev/null, capturing both streams.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args);
// Runs the vantrel-cli built alongside the tests.
ProcessResult RunCli(const std::vector<std::string>& args);

// True when an external tool is on PATH (tests that compare with one skip without it).
bool HaveTool(const std::string& name);

}  // namespace vantrel::test
