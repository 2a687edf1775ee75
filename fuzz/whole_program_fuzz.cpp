// The whole program, run in this process on arbitrary redirected standard input.
//
// Each input becomes standard input (a memory file on descriptor 0); standard output goes to
// another memory file. StartUp runs the program from its first step; its end comes back here
// as an exception that carries the exit code, from the EndProcess this target links in place of
// the real one. Every run must start afresh, so each input is run a second time (cut after
// the last byte the first run read) and must give the same result.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/single.h"
#include "fuzz_check.h"
#include "platform/process.h"
#include "program/startup.h"

namespace lexdrill {
namespace {

struct ProcessEnded {
  int code;
};

}  // namespace

void platform::EndProcess(int code) {
  throw ProcessEnded{code};
}

namespace {

// Inputs longer than this take too long to be worth a run (one system call per byte).
constexpr std::size_t kLongestInput = 64 * 1024;

constexpr std::string_view kTitleLines = "I SPELL IN SPANISH YOU SPELL IN ENGLISH\r\n\r\n";
constexpr std::string_view kScoreStart = "\r\nYOUR SCORE IS  ";
constexpr std::string_view kScoreEnd = " %\r\n";
constexpr std::string_view kBreak = "*Break*";
// With this vocabulary only the end of the input can stop the drill: error 62 while an
// answer is read, at the call that asks for it.
constexpr std::string_view kInputEndedReport =
    "\r\nUnprintable error in module LEXDRILL at address 1000:007C\r\n";

int inputFile = -1;
int outputFile = -1;
int savedInput = -1;  // -1: standard input was closed
int savedOutput = -1;

struct Run {
  int exitCode = -1;
  std::size_t consumed = 0;  // bytes of the input the program read
  std::string output;
};

// A descriptor above the standard ones, so that none of them can land on it.
int Above2(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

void Restore(int saved, int fd) {
  if (saved >= 0) {
    dup2(saved, fd);
  } else {
    close(fd);
  }
}

Run RunProgram(std::string_view input) {
  FUZZ_CHECK(ftruncate(inputFile, 0) == 0 && ftruncate(outputFile, 0) == 0);
  FUZZ_CHECK(pwrite(inputFile, input.data(), input.size(), 0) ==
             static_cast<ssize_t>(input.size()));
  lseek(inputFile, 0, SEEK_SET);
  lseek(outputFile, 0, SEEK_SET);
  FUZZ_CHECK(dup2(inputFile, 0) == 0 && dup2(outputFile, 1) == 1);

  Run run;
  char* environment[] = {nullptr};
  // The program's quiet Ctrl+C handler stays to its very end; the fuzzer's own comes back here.
  struct sigaction fuzzerInterrupt {};
  sigaction(SIGINT, nullptr, &fuzzerInterrupt);
  try {
    StartUp(environment);
  } catch (const ProcessEnded& ended) {
    run.exitCode = ended.code;
  }
  sigaction(SIGINT, &fuzzerInterrupt, nullptr);
  // The fuzzer's own code runs with the system's floating-point settings.
  ShutDownArithmetic();
  Restore(savedInput, 0);
  Restore(savedOutput, 1);

  run.consumed = static_cast<std::size_t>(lseek(inputFile, 0, SEEK_CUR));
  const off_t written = lseek(outputFile, 0, SEEK_END);
  run.output.resize(static_cast<std::size_t>(written));
  FUZZ_CHECK(pread(outputFile, run.output.data(), run.output.size(), 0) == written);
  return run;
}

bool IsUpperHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The report's line: CR LF, the text, " in ", "module ", the module name, " at address ",
// four upper-case hex digits, ":", four more, CR LF.
bool EndsWithReport(std::string_view output) {
  constexpr std::string_view kLocation = " in module LEXDRILL at address ";
  if (!output.ends_with("\r\n")) return false;
  const std::string_view body = output.substr(0, output.size() - 2);
  const std::size_t lineStart = body.rfind("\r\n");
  if (lineStart == std::string_view::npos) return false;
  const std::string_view line = body.substr(lineStart + 2);
  const std::size_t location = line.rfind(kLocation);
  if (location == std::string_view::npos || location == 0) return false;
  const std::string_view address = line.substr(location + kLocation.size());
  if (address.size() != 9 || address[4] != ':') return false;
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (i != 4 && !IsUpperHex(address[i])) return false;
  }
  return true;
}

// "YOUR SCORE IS ", the number text of a whole percentage (a blank, then 0 to 100), " %".
bool EndsWithScore(std::string_view output) {
  if (!output.ends_with(kScoreEnd)) return false;
  const std::size_t start = output.rfind(kScoreStart);
  if (start == std::string_view::npos) return false;
  const std::size_t digitsAt = start + kScoreStart.size();
  const std::string_view digits =
      output.substr(digitsAt, output.size() - kScoreEnd.size() - digitsAt);
  if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0')) return false;
  int percentage = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    percentage = percentage * 10 + (c - '0');
  }
  return percentage <= 100;
}

void CheckRun(std::string_view input, const Run& run) {
  FUZZ_CHECK(run.exitCode == 0 || run.exitCode == 255);
  FUZZ_CHECK(run.consumed <= input.size());
  FUZZ_CHECK(run.output.starts_with(kTitleLines));
  const std::string_view read = input.substr(0, run.consumed);
  const std::size_t breakByte = read.find('\x03');

  if (run.exitCode == 255) {
    // The input ran out while an answer was read; no Break came before.
    FUZZ_CHECK(run.consumed == input.size());
    FUZZ_CHECK(breakByte == std::string_view::npos);
    FUZZ_CHECK(EndsWithReport(run.output));
    FUZZ_CHECK(run.output.ends_with(kInputEndedReport));
  } else if (breakByte != std::string_view::npos) {
    // Break: the 03h byte is the last one read, and "*Break*" the last thing written.
    FUZZ_CHECK(breakByte + 1 == run.consumed);
    FUZZ_CHECK(run.output.ends_with(kBreak));
  } else {
    // The normal end: the input read up to the CR of the last answer, and the score.
    FUZZ_CHECK(!read.empty() && read.back() == '\r');
    FUZZ_CHECK(EndsWithScore(run.output));
  }
}

}  // namespace
}  // namespace lexdrill

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace lexdrill;
  // The program draws its screen on the controlling terminal when standard output is not one:
  // give it up, so that runs draw nowhere. A session leader cannot do that without hanging up
  // its own session.
  const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal >= 0) {
    if (getsid(0) == getpid()) {
      std::fprintf(stderr,
                   "fuzz_whole_program: start it without a controlling terminal "
                   "(setsid) or from a shell\n");
      std::exit(1);
    }
    ioctl(terminal, TIOCNOTTY);
    close(terminal);
  }
  savedInput = fcntl(0, F_DUPFD_CLOEXEC, 3);
  savedOutput = fcntl(1, F_DUPFD_CLOEXEC, 3);
  inputFile = Above2(memfd_create("lexdrill-input", MFD_CLOEXEC));
  outputFile = Above2(memfd_create("lexdrill-output", MFD_CLOEXEC));
  if (inputFile < 0 || outputFile < 0) {
    std::perror("fuzz_whole_program: memfd_create");
    std::exit(1);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lexdrill;
  if (size > kLongestInput) return -1;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const Run run = RunProgram(input);
  CheckRun(input, run);

  // Again, with only what the first run read: the same run, byte for byte.
  const Run again = RunProgram(input.substr(0, run.consumed));
  FUZZ_CHECK(again.exitCode == run.exitCode);
  FUZZ_CHECK(again.consumed == run.consumed);
  FUZZ_CHECK(again.output == run.output);
  return 0;
}
