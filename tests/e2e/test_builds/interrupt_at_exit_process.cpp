// A test build's end of the process: a Ctrl+C comes after the run-time's clean-up, just before
// the exit, as one typed at the terminal at that moment would.
#include <signal.h>

#include <cstdlib>

#include "platform/process.h"

namespace lexdrill::platform {

void EndProcess(int code) {
  raise(SIGINT);
  std::exit(code);
}

}  // namespace lexdrill::platform
