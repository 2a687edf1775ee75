#include "platform/device_faults.h"

#include <errno.h>
#include <signal.h>

#include <cstring>
#include <string>

#include "platform/byte_io.h"
#include "platform/signal_shared.h"

namespace lexdrill::platform {
namespace {

// One fault: the descriptor it happened on, what failed and its error. A signal handler may
// keep a terminal's: whoever claims the fault first writes it, and it is published as kept
// once it is whole.
struct Fault {
  SignalShared<bool> claimed;
  SignalShared<bool> kept;
  int fd = -1;
  const char* what = nullptr;
  int error = 0;
};

// The faults kept, each in its place, in the order they are said.
enum Kind { kWrite, kRead, kRefused, kNotGivenBack, kKinds };
Fault faults[kKinds];

void Keep(Fault& fault, int fd, const char* what, int error) {
  if (fault.claimed.Exchange(true)) return;
  fault.fd = fd;
  fault.what = what;
  fault.error = error;
  fault.kept.Store(true);
}

// The name a descriptor goes by in the line: the standard streams by theirs, any other the
// run opened itself, the controlling terminal.
const char* NameOf(int fd) {
  switch (fd) {
    case 0:
      return "standard input";
    case 1:
      return "standard output";
    default:
      return "/dev/tty";
  }
}

void Say(const Fault& fault) {
  if (!fault.kept.Load()) return;
  std::string line = "lexdrill: ";
  line += NameOf(fault.fd);
  line += ": ";
  if (fault.what != nullptr) {
    line += fault.what;
    line += ": ";
  }
  // The run keeps the C locale: the system's own words, as every program on it says them.
  line += fault.error != 0 ? std::strerror(fault.error) : "the settings did not hold";
  line += '\n';
  WriteAll(2, line);
}

}  // namespace

void ResetDeviceFaults() {
  for (Fault& fault : faults) {
    fault.kept.Store(false);
    fault.claimed.Store(false);
  }
}

void NoteWriteFailure(int error) {
  if (error != EPIPE) Keep(faults[kWrite], 1, nullptr, error);
}

void NoteReadFailure(int error) {
  Keep(faults[kRead], 0, nullptr, error);
}

void NoteSettingsRefused(int fd, const char* what, int error) {
  Keep(faults[kRefused], fd, what, error);
}

void NoteSettingsNotGivenBack(int fd, const char* what, int error) {
  Keep(faults[kNotGivenBack], fd, what, error);
}

bool SettingsRefused() {
  return faults[kRefused].kept.Load();
}

bool DeviceFaultKept() {
  for (const Fault& fault : faults) {
    if (fault.kept.Load()) return true;
  }
  return false;
}

void SayDeviceFaults() {
  if (!DeviceFaultKept()) return;
  // The run's dispositions are handed back by now: a standard error that is a closed pipe, or
  // a file at its size limit, must not end the process by the signal of a failed write.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction pipe {};
  struct sigaction fileSize {};
  sigaction(SIGPIPE, &ignore, &pipe);
  sigaction(SIGXFSZ, &ignore, &fileSize);
  for (const Fault& fault : faults)
    Say(fault);
  sigaction(SIGPIPE, &pipe, nullptr);
  sigaction(SIGXFSZ, &fileSize, nullptr);
}

}  // namespace lexdrill::platform
