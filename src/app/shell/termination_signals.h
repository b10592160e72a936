#pragma once
// SIGTERM, SIGHUP and SIGINT (a logout, a shutdown, Ctrl+C in the terminal) end the program the
// way closing its window does: the open photo's edits are stored first. A signal handler may do
// next to nothing, so it only writes the signal's number into one end of a socket pair; a
// QSocketNotifier on the other end turns that into `requested` on the window's thread, in the
// event loop. A second such signal while the first is still being served ends the process at
// once, as the signal would have without us (a program stuck on the way out can still be
// stopped).
#include <QObject>

class QSocketNotifier;

namespace vantrel::app {

class TerminationSignals : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers (once per process; a second object only listens). False when the
  // socket pair or a handler could not be set up: the signals then keep their default action.
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;
  bool Installed() const { return notifier_ != nullptr; }

 signals:
  // On the window's thread: `signal` asked the program to end.
  void requested(int signal);

 private:
  void Read();
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vantrel::app
