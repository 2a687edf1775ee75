// Faults from outside, on the real binary: standard streams closed, full, gone, failing or
// ending early, an input far longer than any line, every byte value in an answer, and a
// terminal that must receive nothing from the input or the environment as a control sequence.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "needs.h"
#include "run_binary.h"
#include "tmux_session.h"

namespace lexdrill::e2e {
namespace {

using OutputFaultTest = NeedsTheDrill;
using InputFaultTest = NeedsTheDrill;
using LongInputTest = NeedsTheDrill;
using AnswerBytesTest = NeedsTheDrill;
using TerminalTest = NeedsTheDrill;

const std::string kTitle = "I SPELL IN SPANISH YOU SPELL IN ENGLISH\r\n\r\n";
const std::string kInputEnded = "\r\nUnprintable error in module LEXDRILL at address 1000:007C\r\n";
const std::string kBreakInput = "EIGHTEEN\r\nTHUR\x03SDAY\r\n";

// The bytes the editor takes as plain characters, in ascending order: the control bytes that
// are not editing keys, then every byte from the blank up.
std::string PlainBytes() {
  std::string bytes = "\x01\x04\x0F\x10\x11\x13\x16\x17\x18\x19\x1A";
  for (int b = 0x20; b <= 0xFF; ++b)
    bytes += static_cast<char>(b);
  return bytes;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The line a failed output leaves on standard error at the end, after the terminal is handed
// back: the first failure's own words.
const std::string kClosedSaid = "lexdrill: standard output: Bad file descriptor\n";
const std::string kFullSaid = "lexdrill: standard output: No space left on device\n";

TEST_F(OutputFaultTest, AnOutputThatFailsIsSaidAtTheEndAndChangesNoReading) {
  // A closed output and a full device: the run goes on to its own end, which says it and exits
  // 1 (an error report keeps 255). A reader that has gone, at once or after five bytes (as
  // `| head -c 5`), wants no more: nothing is said.
  struct Case {
    const char* name;
    StreamKind output;
    std::size_t taken;  // Pipe: the bytes the reader takes before it goes
    std::string input;
    int exitCode;
    long consumed;  // the program reads what it would read with a working output
    std::string errors;
  };
  const std::string allRight = Fixture("all_right.in");
  const std::string endsMid = Fixture("ends_mid_drill.in");
  const long allRead = static_cast<long>(allRight.size() - 1);
  const long breakRead = static_cast<long>(kBreakInput.find('\x03') + 1);
  const std::size_t all = std::string::npos;
  const std::vector<Case> cases = {
      {"closed, normal end", StreamKind::Closed, all, allRight, 1, allRead, kClosedSaid},
      {"closed, input ends", StreamKind::Closed, all, endsMid, 255, long(endsMid.size()),
       kClosedSaid},
      {"closed, Break", StreamKind::Closed, all, kBreakInput, 1, breakRead, kClosedSaid},
      {"full, normal end", StreamKind::DevFull, all, allRight, 1, allRead, kFullSaid},
      {"full, input ends", StreamKind::DevFull, all, endsMid, 255, long(endsMid.size()), kFullSaid},
      {"full, Break", StreamKind::DevFull, all, kBreakInput, 1, breakRead, kFullSaid},
      {"reader gone, normal end", StreamKind::BrokenPipe, all, allRight, 0, allRead, ""},
      {"reader gone, input ends", StreamKind::BrokenPipe, all, endsMid, 255, long(endsMid.size()),
       ""},
      {"reader gone, Break", StreamKind::BrokenPipe, all, kBreakInput, 0, breakRead, ""},
      {"reader takes 5 bytes, normal end", StreamKind::Pipe, 5, allRight, 0, allRead, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.input = c.input;
    options.outputKind = c.output;
    options.outputTaken = c.taken;
    const RunResult result = RunProgram(options);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.inputConsumed, c.consumed);
    EXPECT_EQ(result.errors, c.errors);
    if (c.taken != all) {
      EXPECT_EQ(result.output, kTitle.substr(0, c.taken));
    }
  }
}

TEST_F(OutputFaultTest, StartUpsOwnWritesThatFailAreSaidToo) {
  // The NO87 value is written before the drill runs.
  struct Case {
    const char* name;
    std::string binary;
    std::vector<std::string> environment;
    StreamKind outputKind;
    int exitCode;
    std::string errors;
    std::string output;  // "-": not compared
  };
  const std::string allRightOut = Fixture("all_right.out");
  const std::vector<Case> cases = {
      {"NO87 value, reader gone",
       BinaryPath("lexdrill"),
       {"NO87=software"},
       StreamKind::BrokenPipe,
       0,
       "",
       "-"},
      // Only the four bytes of the NO87 value are lost; the drill's own output is whole.
      {"NO87 value lost",
       BinaryPath("lexdrill-failing-calls"),
       {"NO87=soft", "LEXDRILL_TEST_FAILURES=write:1:1:ENOSPC:4"},
       StreamKind::Pipe,
       1,
       kFullSaid,
       "\r\n" + allRightOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.binary = c.binary;
    options.input = Fixture("all_right.in");
    options.environment = c.environment;
    options.outputKind = c.outputKind;
    const RunResult result = RunProgram(options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.errors, c.errors);
    if (c.output != "-") {
      EXPECT_EQ(result.output, c.output);
    }
  }
}

// The n-th write of standard output failing as the kernel lets it fail (the test build's
// system calls): the bytes of exactly those writes are lost, the run goes on to its own end,
// and the first failure is said, once.
TEST_F(OutputFaultTest, EachWayAWriteFailsEndsAsItShould) {
  const std::string out = Fixture("all_right.out");
  struct Case {
    const char* failures;
    std::string output;
    int exitCode;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {"write:1:5:EINTR", out, 0, ""},
      {"write:1:5:EAGAIN", out, 0, ""},
      {"write:1:5:ENOSPC", out.substr(0, 4) + out.substr(5), 1, kFullSaid},
      {"write:1:5:EIO:*", out.substr(0, 4), 1, "lexdrill: standard output: Input/output error\n"},
      {"write:1:5:EFBIG:*", out.substr(0, 4), 1, "lexdrill: standard output: File too large\n"},
      {"write:1:5:ENOSPC,write:1:9:EIO:*", out.substr(0, 4) + out.substr(5, 3), 1, kFullSaid},
      {"write:1:5:EPIPE:*", out.substr(0, 4), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failures);
    RunOptions options;
    options.binary = BinaryPath("lexdrill-failing-calls");
    options.input = Fixture("all_right.in");
    options.environment = {std::string("LEXDRILL_TEST_FAILURES=") + c.failures};
    const RunResult result = RunProgram(options);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_TRUE(result.output == c.output) << result.output.size() << " bytes";
  }
}

// A read of standard input that fails is no end of the input, but it ends the run the same way:
// the same report, and standard error says what failed. A read that a signal cuts short, or
// that finds nothing yet, is made again.
TEST_F(InputFaultTest, AFailedReadEndsTheRunAsTheEndOfInputAndIsSaid) {
  const std::string ended = kTitle + "DIEZ Y OCHO? " + kInputEnded;
  struct Case {
    const char* failures;
    std::string output;
    int exitCode;
    std::string errors;
    long consumed;
  };
  const std::string input = Fixture("all_right.in");
  const long allRead = static_cast<long>(input.size() - 1);
  const std::vector<Case> cases = {
      {"read:0:3:EINTR", Fixture("all_right.out"), 0, "", allRead},
      {"read:0:3:EAGAIN", Fixture("all_right.out"), 0, "", allRead},
      {"read:0:3:EIO", ended, 255, "lexdrill: standard input: Input/output error\n", 2},
      {"read:0:3:ENOMEM:*", ended, 255, "lexdrill: standard input: Cannot allocate memory\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failures);
    RunOptions options;
    options.binary = BinaryPath("lexdrill-failing-calls");
    options.input = input;
    options.environment = {std::string("LEXDRILL_TEST_FAILURES=") + c.failures};
    const RunResult result = RunProgram(options);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(result.inputConsumed, c.consumed);
  }
}

// An empty input ends; a closed one cannot be read, which is said.
const std::string kClosedInputSaid = "lexdrill: standard input: Bad file descriptor\n";

TEST_F(InputFaultTest, NoInputAtAllEndsTheFirstAnswer) {
  for (const StreamKind kind : {StreamKind::Closed, StreamKind::DevNull}) {
    SCOPED_TRACE(kind == StreamKind::Closed ? "closed" : "/dev/null");
    RunOptions options;
    options.inputKind = kind;
    const RunResult result = RunProgram(options);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(result.output, kTitle + "DIEZ Y OCHO? " + kInputEnded);
    EXPECT_EQ(result.errors, kind == StreamKind::Closed ? kClosedInputSaid : "");
  }
}

TEST_F(InputFaultTest, APipeWithNothingInItForAWhileIsWaitedFor) {
  // A pause before the first answer's carriage return, then the pipe ends in the second.
  RunOptions options;
  options.inputKind = StreamKind::Pipe;
  options.input = "EIGHTEEN\r\nTHURS";
  options.pauseAfter = 8;
  options.pause = std::chrono::milliseconds(300);
  const RunResult result = RunProgram(options);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.output, kTitle + "DIEZ Y OCHO? EIGHTEEN\r\n\r\nJUEVES? " + kInputEnded);
  EXPECT_GE(result.elapsed, options.pause);
}

// With a controlling terminal the closed stream still counts as redirected: the terminal the
// program opens for its screen must not take the stream's place.
TEST_F(InputFaultTest, AClosedInputWithATerminalAroundIsStillTheEndOfInput) {
  RunOptions options;
  options.inputKind = StreamKind::Closed;
  options.controllingTerminal = true;
  options.timeout = pty::kConditionWait;
  const RunResult result = RunProgram(options);
  ASSERT_FALSE(result.timedOut) << "the program waited for keys at the terminal";
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.output, kTitle + "DIEZ Y OCHO? " + kInputEnded);
  EXPECT_EQ(result.errors, kClosedInputSaid);
}

TEST_F(OutputFaultTest, AClosedOutputWithATerminalAroundStaysRedirected) {
  RunOptions options;
  options.input = Fixture("all_right.in");
  options.outputKind = StreamKind::Closed;
  options.controllingTerminal = true;
  const RunResult result = RunProgram(options);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.errors, kClosedSaid);
  // The screen is drawn on the terminal; with both streams redirected it shows nothing of the
  // drill, and the stream's bytes go nowhere.
  EXPECT_FALSE(result.terminal.empty());
  EXPECT_EQ(result.terminal.find("SPANISH"), std::string::npos);
  EXPECT_EQ(result.terminal.find("SCORE"), std::string::npos);
}

// "A" and a line feed, over and over, and never a carriage return. Each line feed puts the one
// typed byte into the line: the first 255 fit, each later one is refused with a bell (a 07h
// byte on the redirected output). The line never finishes, so it is never copied out.
struct LongRun {
  RunResult result;
  std::string expected;
};

LongRun RunRepeatedLines(std::size_t pairs) {
  char name[] = "/tmp/lexdrill-long-input-XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  std::string chunk;
  for (std::size_t i = 0; i < 32 * 1024; ++i)
    chunk += "A\n";
  for (std::size_t left = pairs; left > 0;) {
    const std::size_t now = left < 32 * 1024 ? left : 32 * 1024;
    EXPECT_EQ(write(fd, chunk.data(), 2 * now), static_cast<ssize_t>(2 * now));
    left -= now;
  }
  close(fd);
  RunOptions options;
  options.inputPath = name;
  LongRun run;
  run.result = RunProgram(options);
  unlink(name);
  run.expected = kTitle + "DIEZ Y OCHO? " + std::string(pairs - 255, '\a') + kInputEnded;
  EXPECT_EQ(run.result.inputConsumed, static_cast<long>(2 * pairs));
  return run;
}

TEST_F(LongInputTest, AMebibyteWithoutACarriageReturnKeepsTheLineAt255Bytes) {
  const LongRun small = RunRepeatedLines(32 * 1024);   // 64 KiB
  const LongRun large = RunRepeatedLines(512 * 1024);  // 1 MiB
  for (const LongRun* run : {&small, &large}) {
    ASSERT_FALSE(run->result.timedOut);
    EXPECT_EQ(run->result.exitCode, 255);
    EXPECT_EQ(run->result.output.size(), run->expected.size());
    EXPECT_TRUE(run->result.output == run->expected);
  }
  // Time and memory (flat from 1 KiB to 1 MiB of input) are make bench's to measure.
}

TEST_F(AnswerBytesTest, EveryByteValueInAnAnswer) {
  const std::string allRight = Fixture("all_right.in");
  const std::string allRightOut = Fixture("all_right.out");
  const std::string plain = PlainBytes();
  struct Case {
    const char* name;
    std::string input;
    int exitCode;
    std::string output;
  };
  const std::vector<Case> cases = {
      // A NUL byte has no action: it sounds the bell and the answer is still right.
      {"NUL", Replaced(allRight, "EIGHTEEN", std::string("EIGH\0TEEN", 9)), 0,
       Replaced(allRightOut, "DIEZ Y OCHO? ", "DIEZ Y OCHO? \a")},
      // 7Fh is a character like any other: the answer is wrong, the second try is right, and
      // the pair earns one point of two (39 of 40: 97.5, shown as 98).
      {"7Fh", "EIGHTEEN\x7F\r\n" + allRight, 0,
       Replaced(Replaced(allRightOut, "DIEZ Y OCHO? EIGHTEEN\r\n",
                         "DIEZ Y OCHO? EIGHTEEN\x7F\r\nTRY AGAIN? EIGHTEEN\r\n"),
                "YOUR SCORE IS  100 %", "YOUR SCORE IS  98 %")},
      // Every plain byte in one line, copied out as it is; its comma makes two items.
      {"every plain byte", plain + "\r\n", 255,
       kTitle + "DIEZ Y OCHO? " + plain + "\r\n\r\nRedo from start\r\n? " + kInputEnded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.input = c.input;
    const RunResult result = RunProgram(options);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_TRUE(result.output == c.output) << "output of " << result.output.size() << " bytes";
  }
}

// Where the first byte stands that the terminal would take as a control, other than CR, LF,
// BS, HT, BEL and the screen's own sequences (ESC [, parameters of digits, ';' and '?', at most
// one blank, a final of cursor movement, erasing, inserting and deleting characters,
// attributes, modes, scroll region, tab stops, cursor style or the window titles saved around
// the alternate screen; saving and restoring the cursor, setting a tab stop); npos when there
// is none. Bytes from 80h on must form UTF-8 characters that are not C1 controls.
std::size_t ForeignControlAt(std::string_view bytes) {
  constexpr std::string_view kFinals = "@ABCDGHJKPXghlmqrt";
  constexpr std::string_view kEscapeFinals = "78H";
  constexpr std::string_view kAllowedControls = "\r\n\b\t\a";
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b == 0x1B) {
      std::size_t j = i + 1;
      if (j < bytes.size() && kEscapeFinals.find(bytes[j]) != std::string_view::npos) {
        i = j + 1;
        continue;
      }
      if (j == bytes.size() || bytes[j] != '[') return i;
      ++j;
      while (j < bytes.size() &&
             ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?'))
        ++j;
      if (j < bytes.size() && bytes[j] == ' ') ++j;
      if (j == bytes.size() || kFinals.find(bytes[j]) == std::string_view::npos) return i;
      i = j + 1;
    } else if (b < 0x20) {
      if (kAllowedControls.find(static_cast<char>(b)) == std::string_view::npos) return i;
      ++i;
    } else if (b < 0x7F) {
      ++i;
    } else {
      const std::size_t length = b >= 0xC2 && b <= 0xDF   ? 2
                                 : b >= 0xE0 && b <= 0xEF ? 3
                                 : b >= 0xF0 && b <= 0xF4 ? 4
                                                          : 0;
      if (length == 0 || i + length > bytes.size()) return i;
      char32_t code = b & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(bytes[i + k]);
        if ((next & 0xC0) != 0x80) return i;
        code = (code << 6) | (next & 0x3F);
      }
      if (code >= 0x80 && code <= 0x9F) return i;
      i += length;
    }
  }
  return std::string_view::npos;
}

// What a terminal shows of bytes, in the order they came, without controls and sequences.
std::string TextOf(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b') {
      while (i + 1 < bytes.size() &&
             !(bytes[i + 1] >= '@' && bytes[i + 1] <= '~' && bytes[i + 1] != '['))
        ++i;
      ++i;
    } else if (static_cast<std::uint8_t>(bytes[i]) >= 0x20) {
      text += bytes[i];
    }
  }
  return text;
}

TEST_F(TerminalTest, NoByteOfTheInputOrTheEnvironmentReachesTheTerminalAsAControl) {
  // Every byte value typed (from a file, drawn on the terminal as typed), twice, then Break
  // with the second line on the screen; a NO87 value full of control sequences.
  std::string typed;
  for (int b = 0x00; b <= 0xFF; ++b) {
    if (b != 0x03 && b != 0x0D) typed += static_cast<char>(b);
  }
  typed += "\x01\x04\x0F\x10\x11\x13\x16\x17\x18\x19\x1A";  // the plain ones Esc erased
  const std::string no87 =
      "NO87=\x1b]0;TITLE\x07\x1b[2J\x1b"
      "c\x9b"
      "31m\x1bP+q\x1b\\\x08\x7f\x0e\x1b[6n";
  for (const std::string locale : {"LANG=C.UTF-8", "LANG=C"}) {
    SCOPED_TRACE(locale);
    RunOptions options;
    options.input = typed + "\r" + typed + "\x03";
    options.outputKind = StreamKind::Terminal;
    options.environment = {locale, no87};
    const RunResult result = RunProgram(options);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_NE(TextOf(result.terminal).find("*Break*"), std::string::npos);  // the last frame
    const std::size_t at = ForeignControlAt(result.terminal);
    EXPECT_EQ(at, std::string::npos)
        << "at byte " << at << " of " << result.terminal.size() << ": "
        << ::testing::PrintToString(result.terminal.substr(at == std::string::npos ? 0 : at, 16));
  }
}

}  // namespace
}  // namespace lexdrill::e2e
