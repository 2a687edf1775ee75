#include "platform/device_faults.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace lexdrill::platform {
namespace {

// What SayDeviceFaults writes on standard error after the notes, from a fresh start.
std::string SaidAfter(const std::function<void()>& notes) {
  ResetDeviceFaults();
  notes();
  int pipeFds[2];
  EXPECT_EQ(pipe2(pipeFds, O_NONBLOCK), 0);
  const int savedError = dup(2);
  dup2(pipeFds[1], 2);
  SayDeviceFaults();
  dup2(savedError, 2);
  close(savedError);
  close(pipeFds[1]);
  std::string said;
  char buffer[1024];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  return said;
}

TEST(DeviceFaultsTest, TheFirstOfEachIsSaidInOrder) {
  struct Case {
    const char* name;
    std::function<void()> notes;
    bool kept;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, false, ""},
      {"a reader gone", [] { NoteWriteFailure(EPIPE); }, false, ""},
      {"the first write failure",
       [] {
         NoteWriteFailure(EPIPE);
         NoteWriteFailure(ENOSPC);
         NoteWriteFailure(EIO);
       },
       true, "lexdrill: standard output: No space left on device\n"},
      {"a read failure", [] { NoteReadFailure(EIO); }, true,
       "lexdrill: standard input: Input/output error\n"},
      {"settings that did not hold",
       [] { NoteSettingsRefused(3, "cannot switch the terminal's echo off", 0); }, true,
       "lexdrill: /dev/tty: cannot switch the terminal's echo off: the settings did not hold\n"},
      {"all of them, said in one order",
       [] {
         NoteSettingsNotGivenBack(0, "cannot take the terminal out of raw mode", EINTR);
         NoteSettingsRefused(0, "cannot put the terminal in raw mode", EIO);
         NoteReadFailure(EBADF);
         NoteWriteFailure(EFBIG);
       },
       true,
       "lexdrill: standard output: File too large\n"
       "lexdrill: standard input: Bad file descriptor\n"
       "lexdrill: standard input: cannot put the terminal in raw mode: Input/output error\n"
       "lexdrill: standard input: cannot take the terminal out of raw mode: Interrupted "
       "system call\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SaidAfter(c.notes), c.said);
    EXPECT_EQ(DeviceFaultKept(), c.kept);
  }
  ResetDeviceFaults();
  EXPECT_FALSE(DeviceFaultKept());
}

}  // namespace
}  // namespace lexdrill::platform
