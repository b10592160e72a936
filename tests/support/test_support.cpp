/*
 * Implements the shared test helpers: a temporary folder made with mkdtemp and removed on
 * destruction, whole-file byte and text I/O that throws on failure, a PATH lookup, and a process
 * runner. RunProcess spawns the program with both output streams on pipes and reads them with poll
 * until both close, killing the program once a deadline passes if one is set. It then joins the
 * watcher thread before reaping the child, so the pid stays valid while the watcher runs.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

// Passed to posix_spawnp so the child inherits the test's environment.
extern char** environ;

namespace vantrel::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-test-XXXXXX").string();
  // mkdtemp overwrites the XXXXXX in the string's own buffer, so pattern then names the directory
  // it created.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The stream state covers both a failed open and a failed write.
  if (!f) throw std::runtime_error("cannot write " + path);
}

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

std::string ReadText(const std::string& path) {
  const auto bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const RunOptions& options) {
  const auto started = std::chrono::steady_clock::now();
  int outPipe[2], errPipe[2];
  // O_CLOEXEC keeps these ends out of the child; only the dup2 copies on descriptors 1 and 2
  // survive the exec.
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  // The parent must close its write ends below, or read would never see end of file after the
  // child exits.
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  ProcessResult result;
  // On spawn failure exitCode stays -1 and err carries the message.
  if (rc != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    result.err = "cannot start " + program;
    return result;
  }
  std::thread watcher;
  if (options.whileRunning) watcher = std::thread(options.whileRunning, pid);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  bool killed = false;
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    // The 100 ms timeout lets the kill deadline be checked even when the child writes nothing; a
    // poll error ends the loop.
    if (::poll(fds, 2, 100) < 0) break;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (options.killAfterSeconds > 0 && !killed && elapsed > options.killAfterSeconds) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up with no data left makes read return 0, and an error makes it negative; both
      // close that stream and count it as done.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  rusage usage{};
  // The program is a zombie until it is waited for, so the watcher can never signal another
  // process that took its number.
  if (watcher.joinable()) watcher.join();
  ::wait4(pid, &status, 0, &usage);
  // For example, a child ended by SIGKILL (9) reports 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.maxRssKb = usage.ru_maxrss;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return result;
}

ProcessResult RunCli(const std::vector<std::string>& args, const RunOptions& options) {
  return RunProcess(VANTREL_CLI_PATH, args, options);
}

bool HaveTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string p = path;
  size_t start = 0;
  // Using <= also tries the empty element after a trailing colon, which yields "/name".
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    const std::string candidate = p.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace vantrel::test
