// The end of the process: the last step of every run, after the run-time's clean-up.
#pragma once

namespace lexdrill::platform {

// Ends the process with code as its exit status (atexit handlers run, as for a return from
// main).
[[noreturn]] void EndProcess(int code);

}  // namespace lexdrill::platform
