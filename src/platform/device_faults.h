// What went wrong with the standard streams and the terminals that the run went on past, or
// ended by: kept from the moment it happens and said on standard error at the very end, once
// the terminal has been handed back, one line each ("lexdrill: standard output: No space left
// on device"). A run that kept one does not end as a success.
#pragma once

namespace lexdrill::platform {

// Start-up: nothing has gone wrong yet.
void ResetDeviceFaults();

// A write of redirected standard output failed with error; the first failure is kept. A reader
// that has gone (EPIPE, as `| head` leaves the pipe) wants no more: that is no fault.
void NoteWriteFailure(int error);

// A read of redirected standard input failed with error (the end of the input is no failure).
void NoteReadFailure(int error);

// A terminal (fd) would not take the run's settings (what: "cannot put the terminal in raw
// mode", say), or would not give up one of them at the end (what: "cannot take the terminal
// out of raw mode"); error is what the request failed with, 0 when it reported success but the
// settings did not read back so. The first of each is kept. Async-signal-safe; what stays a
// text of static storage.
void NoteSettingsRefused(int fd, const char* what, int error);
void NoteSettingsNotGivenBack(int fd, const char* what, int error);

// Whether a terminal would not take the run's settings: it is not read again.
bool SettingsRefused();

// Whether anything was kept: the run's exit code, if it says success, becomes a failure.
bool DeviceFaultKept();

// One line on standard error for each fault kept, in the order above.
void SayDeviceFaults();

}  // namespace lexdrill::platform
