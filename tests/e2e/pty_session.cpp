#include "pty_session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "needs.h"
#include "support/pty_process.h"

namespace lexdrill::e2e {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = pty::kTerminalRows;
constexpr int kColumns = pty::kTerminalColumns;

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void WriteWhole(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

}  // namespace

std::string SettingsText(const termios& settings) {
  char text[16];
  std::string out;
  for (const tcflag_t flags :
       {settings.c_iflag, settings.c_oflag, settings.c_cflag, settings.c_lflag}) {
    std::snprintf(text, sizeof text, "%x:", flags);
    out += text;
  }
  for (int i = 0; i < NCCS; ++i) {
    std::snprintf(text, sizeof text, i + 1 < NCCS ? "%x:" : "%x", settings.c_cc[i]);
    out += text;
  }
  return out;
}

std::string HandBackFaults(const testing::VtModel& vt, int userStyle) {
  std::string faults = testing::HandBackStateFaults(vt, userStyle);
  for (const std::string& unknown : vt.unknown)
    faults += "unknown " + ::testing::PrintToString(unknown) + "; ";
  return faults;
}

std::string RefusalOnATerminal(const std::vector<std::string>& arguments) {
  PtyOptions options;
  options.arguments = arguments;
  PtySession pty(options);
  const PtyEnd end = pty.WaitForEnd();
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.exitCode, 2);
  EXPECT_EQ(pty.Written(), "");
  EXPECT_EQ(pty.SettingsNow(), pty.SettingsBefore());
  EXPECT_EQ(HandBackFaults(pty.Vt()), "");
  return pty.TakeErrors();
}

std::vector<std::string> ShownRows(const testing::VtModel& vt) {
  std::vector<std::string> rows;
  for (int row = 1; row <= vt.rows; ++row)
    rows.push_back(Trimmed(testing::VtRowText(vt, row)));
  while (!rows.empty() && rows.back().empty())
    rows.pop_back();
  return rows;
}

PtySession::PtySession(const PtyOptions& options) : vt_(testing::MakeVtModel(kRows, kColumns)) {
  RefuseUnlessATerminalIsNeeded();
  char pattern[] = "/tmp/lexdrill-pty-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  directory_ = pattern;
  const std::string inputPath = directory_ + "/input";
  const std::string outputPath = directory_ + "/output";
  const std::string errorPath = directory_ + "/stderr";
  if (options.inputKind == StreamKind::File) WriteWhole(inputPath, options.input);

  vt_.backColourErase = options.backColourErase;
  vt_.alternateScreen = options.alternateScreen;
  vt_.clearsIntoHistory = options.clearsIntoHistory;
  vt_.answersAttributes = options.answersAttributes;
  vt_.answersCursorStyle = options.cursorStyle >= 0;
  if (options.cursorStyle >= 0) vt_.cursorStyle = options.cursorStyle;
  answerDelay_ = options.answerDelay;

  const pty::Terminal terminal = pty::OpenTerminal(kRows, kColumns);
  if (terminal.master < 0) throw std::runtime_error("no pseudo-terminal");
  master_ = terminal.master;
  const std::string& slaveName = terminal.slaveName;
  // Held here for the whole session: the settings are read through it, and the terminal stays
  // open while the program's last bytes are on their way.
  heldSlave_ = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (heldSlave_ < 0) throw std::runtime_error("cannot open " + slaveName);
  tcgetattr(heldSlave_, &termiosBefore_);

  testing::Feed(vt_, options.shownBefore);
  if (!options.typedAhead.empty()) {
    Type(options.typedAhead);
    // The terminal's echo shows that the line discipline has taken every byte, as it is now.
    const int lineEnds =
        static_cast<int>(std::count(options.typedAhead.begin(), options.typedAhead.end(), '\r'));
    const int rowBefore = vt_.cursorRow;
    const bool echoed =
        WaitFor([&](const testing::VtModel& vt) { return vt.cursorRow == rowBefore + lineEnds; },
                "the terminal to echo the keys typed ahead");
    if (!echoed) throw std::runtime_error("the keys typed ahead were not echoed");
  }

  pty::Launch launch;
  launch.command = {options.binary};
  launch.command.insert(launch.command.end(), options.arguments.begin(), options.arguments.end());
  launch.environment = options.environment;
  launch.input = LaunchStream(options.inputKind, inputPath);
  launch.output = LaunchStream(options.outputKind, outputPath, true);
  launch.error = pty::Stream::File(errorPath, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND);
  launch.nonBlocking = options.nonBlocking;
  launch.fileSizeLimit = options.fileSizeLimit;
  launch.ignoredSignals = options.ignoredSignals;
  const pty::Started started = pty::Start(terminal, launch);
  if (started.pid < 0) throw std::runtime_error(started.error);
  pid_ = started.pid;
}

PtySession::~PtySession() {
  if (pid_ > 0 && !reaped_) {
    const std::string refused = pty::SignalChild(pid_, SIGKILL);
    if (refused.empty()) {
      waitpid(pid_, nullptr, 0);
    } else {
      ADD_FAILURE() << refused;
    }
  }
  const std::string errors = ReadWhole(directory_ + "/stderr");
  if (!errors.empty()) ADD_FAILURE() << "standard error of the program:\n" << errors;
  close(heldSlave_);
  close(master_);
  const std::string cleanup = "rm -rf '" + directory_ + "'";
  if (std::system(cleanup.c_str()) != 0) {
  }
}

void PtySession::Type(std::string_view bytes) {
  if (!pty::WriteAll(master_, bytes)) throw std::runtime_error("cannot write to the terminal");
}

std::string PtySession::Signal(int signal) {
  return reaped_ ? "no signal: the program has ended and been waited for"
                 : pty::SignalChild(pid_, signal);
}

// The model's answers go back as a terminal sends them, each once it is due.
void PtySession::SendAnswers() {
  if (!vt_.answers.empty()) {
    if (answersHeld_.empty()) answersDue_ = Clock::now() + answerDelay_;
    answersHeld_ += vt_.answers;
    vt_.answers.clear();
  }
  if (answersHeld_.empty() || Clock::now() < answersDue_) return;
  Type(answersHeld_);
  answersHeld_.clear();
}

bool PtySession::ReadTerminal(std::chrono::milliseconds wait) {
  SendAnswers();
  if (!answersHeld_.empty()) {
    const auto due =
        std::chrono::duration_cast<std::chrono::milliseconds>(answersDue_ - Clock::now());
    wait = std::max(std::min(wait, due), std::chrono::milliseconds(0));
  }
  std::string read;
  if (pty::ReadSome(master_, wait, read).bytes == 0) return false;
  while (pty::ReadSome(master_, std::chrono::milliseconds(0), read).bytes > 0) {
  }
  Take(read);
  return true;
}

void PtySession::Take(std::string_view bytes) {
  const std::size_t filler = std::min(fillerLeft_, bytes.size());
  fillerLeft_ -= filler;
  bytes.remove_prefix(filler);
  written_ += bytes;
  testing::Feed(vt_, bytes);
  SendAnswers();
}

// The program has ended, so all it wrote is in the terminal already, though perhaps not yet
// through to this side: a mark written now from the test's own hold comes out after the last
// of it (the echo of keys typed before may still come after it). Everything but the mark goes
// to the model.
void PtySession::ReadToTheMark() {
  static constexpr std::string_view kMark = "\x1b_lexdrill test: the end\x1b\\";
  // Not blocking: a full output queue takes the mark only as this side reads.
  const int flags = fcntl(heldSlave_, F_GETFL);
  fcntl(heldSlave_, F_SETFL, flags | O_NONBLOCK);
  std::string_view unwritten = kMark;
  std::string read;
  const Clock::time_point deadline = Clock::now() + pty::kConditionWait;
  std::size_t mark = std::string::npos;
  while (mark == std::string::npos) {
    if (!unwritten.empty()) {
      const ssize_t n = write(heldSlave_, unwritten.data(), unwritten.size());
      if (n > 0) unwritten.remove_prefix(static_cast<std::size_t>(n));
    }
    if (Clock::now() > deadline) {
      ADD_FAILURE() << "the program's last bytes did not come out of the terminal";
      break;
    }
    pty::ReadSome(master_, std::chrono::milliseconds(10), read);
    mark = read.find(kMark);
  }
  fcntl(heldSlave_, F_SETFL, flags);
  if (mark != std::string::npos) read.erase(mark, kMark.size());
  Take(read);
}

bool PtySession::WaitFor(const std::function<bool(const testing::VtModel&)>& condition,
                         const std::string& what, std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    if (condition(vt_)) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      std::fprintf(stderr, "timed out waiting for %s\n%s", what.c_str(), DescribeScreen().c_str());
      return false;
    }
    ReadTerminal(std::min(left, std::chrono::milliseconds(50)));
  }
}

bool PtySession::WaitForRow(int row, const std::string& text) {
  return WaitFor([&](const testing::VtModel& vt) { return Trimmed(VtRowText(vt, row)) == text; },
                 "row " + std::to_string(row) + " to read \"" + text + "\"");
}

bool PtySession::ScreenShows(const std::string& text) {
  return WaitFor(
      [&](const testing::VtModel& vt) {
        for (int row = 1; row <= vt.rows; ++row) {
          if (VtRowText(vt, row).find(text) != std::string::npos) return true;
        }
        return false;
      },
      "the screen to show \"" + text + "\"");
}

PtyEnd PtySession::WaitForEnd(std::chrono::milliseconds timeout, bool reading) {
  PtyEnd end;
  const Clock::time_point deadline = Clock::now() + timeout;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (Clock::now() > deadline) {
      std::fprintf(stderr, "timed out waiting for the program to end\n%s",
                   DescribeScreen().c_str());
      return end;
    }
    if (reading) {
      ReadTerminal(std::chrono::milliseconds(10));
    } else {
      usleep(10000);
    }
  }
  reaped_ = true;
  ReadToTheMark();
  end.ended = true;
  if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

void PtySession::FillOutputQueue() {
  ReadTerminal(std::chrono::milliseconds(0));
  const int flags = fcntl(heldSlave_, F_GETFL);
  fcntl(heldSlave_, F_SETFL, flags | O_NONBLOCK);
  const std::string chunk(4096, 'x');
  // The terminal moves bytes on between its buffers in the background: full means that it
  // took nothing for a while.
  for (;;) {
    for (std::size_t size = chunk.size(); size > 0;) {
      const ssize_t n = write(heldSlave_, chunk.data(), size);
      if (n > 0) {
        fillerLeft_ += static_cast<std::size_t>(n);
      } else {
        size /= 2;
      }
    }
    pollfd room{heldSlave_, POLLOUT, 0};
    if (poll(&room, 1, 200) <= 0) break;
  }
  fcntl(heldSlave_, F_SETFL, flags);
}

void PtySession::Stall(std::chrono::milliseconds duration) {
  usleep(static_cast<useconds_t>(duration.count() * 1000));
}

std::string PtySession::SettingsBefore() const {
  return SettingsText(termiosBefore_);
}

std::string PtySession::SettingsNow() const {
  termios settings{};
  tcgetattr(heldSlave_, &settings);
  return SettingsText(settings);
}

void PtySession::PutSettingsBack() {
  if (tcsetattr(heldSlave_, TCSANOW, &termiosBefore_) != 0) ADD_FAILURE() << "tcsetattr failed";
}

// A line end typed after whatever waits marks its end: what the terminal hands on up to it is
// what waited.
std::string PtySession::TakeInputLeft() {
  Type("\n");
  const int flags = fcntl(heldSlave_, F_GETFL);
  fcntl(heldSlave_, F_SETFL, flags | O_NONBLOCK);
  std::string left;
  const Clock::time_point deadline = Clock::now() + pty::kConditionWait;
  while (left.empty() || left.back() != '\n') {
    if (Clock::now() > deadline) {
      ADD_FAILURE() << "the line end typed did not come through the terminal";
      break;
    }
    ReadTerminal(std::chrono::milliseconds(0));  // the echo, off the terminal's output
    char bytes[256];
    const ssize_t n = read(heldSlave_, bytes, sizeof bytes);
    if (n > 0) {
      left.append(bytes, static_cast<std::size_t>(n));
    } else {
      pollfd ready{heldSlave_, POLLIN, 0};
      poll(&ready, 1, 10);
    }
  }
  fcntl(heldSlave_, F_SETFL, flags);
  if (!left.empty() && left.back() == '\n') left.pop_back();
  return left;
}

std::string PtySession::OutputFile() const {
  return ReadWhole(directory_ + "/output");
}

std::string PtySession::TakeErrors() {
  const std::string path = directory_ + "/stderr";
  const std::string errors = ReadWhole(path);
  if (truncate(path.c_str(), 0) != 0) ADD_FAILURE() << "cannot empty " << path;
  return errors;
}

std::string PtySession::DescribeScreen() const {
  std::string text = "screen:\n";
  for (int row = 1; row <= vt_.rows; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d|", row);
    text += label + Trimmed(VtRowText(vt_, row)) + "\n";
  }
  text += "cursor " + std::to_string(vt_.cursorRow) + "," + std::to_string(vt_.cursorColumn) +
          (vt_.cursorVisible ? " visible" : " hidden") + ", style " +
          std::to_string(vt_.cursorStyle) + "\n";
  return text;
}

}  // namespace lexdrill::e2e
