#pragma once
// Helpers shared by the tests: a temporary folder that cleans itself up, small file helpers and
// running a program (the real vantrel-cli) with its output captured.
#include <sys/types.h>

#include <cstdint>
#include <functional>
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
  int exitCode = -1;  // 128 + the signal when it was ended by one
  std::string out;
  std::string err;
  long maxRssKb = 0;    // the largest resident size it reached
  double seconds = 0;  // wall time
};

struct RunOptions {
  // Runs on a thread of its own while the program runs (to signal it, watch its files...).
  std::function<void(pid_t pid)> whileRunning;
  // Ends the program with SIGKILL after this long (0: never), so a hang fails a test instead
  // of blocking it.
  double killAfterSeconds = 0;
};

// Runs `program` with `args` (no shell), stdin from /dev/null, capturing both streams.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const RunOptions& options = {});
// Runs the vantrel-cli built alongside the tests.
ProcessResult RunCli(const std::vector<std::string>& args, const RunOptions& options = {});

// True when an external tool is on PATH (tests that compare with one skip without it).
bool HaveTool(const std::string& name);

}  // namespace vantrel::test
