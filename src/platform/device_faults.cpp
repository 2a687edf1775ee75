#include "platform/device_faults.h"

#include <errno.h>
#include <signal.h>

#include <cstring>
#include <string>

#include "platform/byte_io.h"

namespace lexdrill::platform {
namespace {

// One fault: the descriptor it happened on and its error (0 for none kept). A signal handler
// may keep a terminal's, so the fields are what a handler may write.
struct Fault {
  volatile sig_atomic_t kept = 0;
  volatile sig_atomic_t fd = -1;
  volatile sig_atomic_t error = 0;
  const char* volatile what = nullptr;
};

// The faults kept, each in its place, in the order they are said.
enum Kind { kWrite, kRead, kRefused, kNotGivenBack, kKinds };
Fault faults[kKinds];

void Keep(Fault& fault, int fd, const char* what, int error) {
  if (fault.kept != 0) return;
  fault.fd = fd;
  fault.what = what;
  fault.error = error;
  fault.kept = 1;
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
  if (fault.kept == 0) return;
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
  for (Fault& fault : faults)
    fault.kept = 0;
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

void NoteSettingsNotGivenBack(int fd, int error) {
  Keep(faults[kNotGivenBack], fd, "cannot give the terminal its settings back", error);
}

bool SettingsRefused() {
  return faults[kRefused].kept != 0;
}

bool DeviceFaultKept() {
  for (const Fault& fault : faults) {
    if (fault.kept != 0) return true;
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
