// Faults from outside, on the real binary: standard streams closed, full, gone or ending
// early, an input far longer than any line, every byte value in an answer, and a terminal
// that must receive nothing from the input or the environment as a control sequence.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "run_binary.h"
#include "tmux_session.h"

namespace lexdrill::e2e {
namespace {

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

TEST(OutputFaultTest, AnOutputThatFailsChangesNeitherTheReadingNorTheEnd) {
  // The normal end with a full device or a gone reader is covered by the transcript tests.
  struct Case {
    const char* name;
    OutputKind output;
    std::string input;
    int exitCode;
    long consumed;  // the program reads what it would read with a working output
  };
  const std::string allRight = Fixture("all_right.in");
  const std::string endsMid = Fixture("ends_mid_drill.in");
  const long breakRead = static_cast<long>(kBreakInput.find('\x03') + 1);
  const std::vector<Case> cases = {
      {"closed, normal end", OutputKind::Closed, allRight, 0, long(allRight.size() - 1)},
      {"closed, input ends", OutputKind::Closed, endsMid, 255, long(endsMid.size())},
      {"closed, Break", OutputKind::Closed, kBreakInput, 0, breakRead},
      {"full, input ends", OutputKind::DevFull, endsMid, 255, long(endsMid.size())},
      {"full, Break", OutputKind::DevFull, kBreakInput, 0, breakRead},
      {"reader gone, input ends", OutputKind::BrokenPipe, endsMid, 255, long(endsMid.size())},
      {"reader gone, Break", OutputKind::BrokenPipe, kBreakInput, 0, breakRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.input = c.input;
    options.outputKind = c.output;
    const RunResult result = RunProgram(options);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.inputConsumed, c.consumed);
  }
}

TEST(OutputFaultTest, StartUpsOwnWritesToAGoneReaderDoNotEndTheRun) {
  // The NO87 value is written before the drill runs.
  RunOptions options;
  options.input = Fixture("all_right.in");
  options.environment = {"NO87=software"};
  options.outputKind = OutputKind::BrokenPipe;
  const RunResult result = RunProgram(options);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitCode, 0);
}

TEST(InputFaultTest, NoInputAtAllEndsTheFirstAnswer) {
  for (const InputKind kind : {InputKind::Closed, InputKind::DevNull}) {
    SCOPED_TRACE(kind == InputKind::Closed ? "closed" : "/dev/null");
    RunOptions options;
    options.inputKind = kind;
    const RunResult result = RunProgram(options);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(result.output, kTitle + "DIEZ Y OCHO? " + kInputEnded);
  }
}

TEST(InputFaultTest, APipeWithNothingInItForAWhileIsWaitedFor) {
  // A pause before the first answer's carriage return, then the pipe ends in the second.
  RunOptions options;
  options.inputKind = InputKind::Pipe;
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
TEST(InputFaultTest, AClosedInputWithATerminalAroundIsStillTheEndOfInput) {
  RunOptions options;
  options.inputKind = InputKind::Closed;
  options.controllingTerminal = true;
  options.timeout = std::chrono::seconds(5);
  const RunResult result = RunProgram(options);
  ASSERT_FALSE(result.timedOut) << "the program waited for keys at the terminal";
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.output, kTitle + "DIEZ Y OCHO? " + kInputEnded);
}

TEST(OutputFaultTest, AClosedOutputWithATerminalAroundStaysRedirected) {
  RunOptions options;
  options.input = Fixture("all_right.in");
  options.outputKind = OutputKind::Closed;
  options.controllingTerminal = true;
  const RunResult result = RunProgram(options);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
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

TEST(LongInputTest, AMebibyteWithoutACarriageReturnKeepsTheLineAt255Bytes) {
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

TEST(AnswerBytesTest, EveryByteValueInAnAnswer) {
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

TEST(TerminalTest, NoByteOfTheInputOrTheEnvironmentReachesTheTerminalAsAControl) {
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
    options.outputKind = OutputKind::Terminal;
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
