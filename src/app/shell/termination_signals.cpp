#include "app/shell/termination_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace vantrel::app {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int gSockets[2] = {-1, -1};  // [0] written by the handler, [1] read on the window's thread
volatile std::sig_atomic_t gPending = 0;

void OnSignal(int signal) {
  if (gPending) {
    // Asked twice: the first request is stuck somewhere; end as the signal would have.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  gPending = 1;
  const int saved = errno;  // a handler must leave errno as it found it
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(gSockets[0], &byte, 1);
  errno = saved;
}

bool InstallOnce() {
  static const bool installed = [] {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSockets) != 0)
      return false;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume: the window's thread may be inside a read or a wait.
    action.sa_flags = SA_RESTART;
    for (int s : kSignals) {
      struct sigaction old {};
      // A signal ignored when the program started (nohup) stays ignored.
      if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
      ::sigaction(s, &action, nullptr);
    }
    return true;
  }();
  return installed;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (!InstallOnce()) return;
  notifier_ = new QSocketNotifier(gSockets[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::Read);
}

TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::Read() {
  char byte = 0;
  while (::read(gSockets[1], &byte, 1) == 1) emit requested(static_cast<unsigned char>(byte));
}

}  // namespace vantrel::app
