#include "tmux_session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "needs.h"
#include "run_binary.h"

namespace lexdrill::e2e {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPollInterval{30};

std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

// Control bytes and bytes from 80h up as \xNN, so that a byte-exact comparison can be read.
std::string Escaped(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    }
  }
  return text;
}

// Captured rows, one a line, each without its trailing blanks.
std::vector<std::string> TrimmedRows(const std::string& captured) {
  std::vector<std::string> rows;
  std::istringstream lines(captured);
  for (std::string line; std::getline(lines, line);)
    rows.push_back(Trim(line));
  return rows;
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string WithoutDefaultColours(const std::string& row) {
  std::string text;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const std::size_t end = row[i] == '\x1b' ? row.find('m', i) : std::string::npos;
    if (end != std::string::npos) {
      const std::string parameters = row.substr(i + 2, end - i - 2);
      std::string rest = parameters;
      for (const char* plain : {"39", "49", "0"}) {
        for (std::size_t at; (at = rest.find(plain)) != std::string::npos;)
          rest.erase(at, std::string(plain).size());
      }
      if (rest.find_first_not_of(';') == std::string::npos) {
        i = end;
        continue;
      }
    }
    text += row[i];
  }
  return text;
}

TmuxSession::TmuxSession(const std::string& command, int columns, int rows) {
  RefuseUnlessATerminalIsNeeded();
  char pattern[] = "/tmp/lexdrill-tmux-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  directory_ = pattern;
  socket_ = directory_ + "/socket";
  const std::string d = directory_;
  const std::string wrapper = "cd " + ShellQuoted(d) + "; exec 2>stderr; stty -g > before; " +
                              command + "; echo $? > " + d + "/status.tmp; stty -g > " + d +
                              "/after; mv " + d + "/status.tmp " + d + "/status; exec sleep 600";
  Tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
       " " + ShellQuoted("exec sh -c " + ShellQuoted(wrapper)));
  Tmux("set-option -g status off");
  // The session starts at the requested size; the window follows it.
  Tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

TmuxSession::TmuxSession(InteractiveShell, int columns, int rows) {
  RefuseUnlessATerminalIsNeeded();
  char pattern[] = "/tmp/lexdrill-tmux-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  directory_ = pattern;
  socket_ = directory_ + "/socket";
  const std::string binaries = BinaryPath("");
  const std::string shell = "cd " + ShellQuoted(directory_) +
                            "; exec env PS1='$ ' HISTFILE=/dev/null "
                            "LANG=C.UTF-8 PATH=" +
                            ShellQuoted(binaries) + ":\"$PATH\" bash --norc --noprofile -i";
  Tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
       " " + ShellQuoted("exec sh -c " + ShellQuoted(shell)));
  Tmux("set-option -g status off");
  Tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  TypeLine("set -b");
}

TmuxSession::~TmuxSession() {
  // Nothing may have gone to standard error: no sanitizer report, no message of the shell.
  const std::string errors = Contents("stderr");
  const bool sanitizerReport = errors.find("Sanitizer") != std::string::npos ||
                               errors.find("runtime error") != std::string::npos;
  if (sanitizerReport || (!errors.empty() && !acceptShellNotices_)) {
    ADD_FAILURE() << "standard error of the session:\n" << errors;
  }
  Tmux("kill-server");
  const std::string cleanup = "rm -rf " + ShellQuoted(directory_);
  if (std::system(cleanup.c_str()) != 0) {
  }
}

std::string CommandOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string output;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), n);
  pclose(pipe);
  return output;
}

std::string TmuxSession::Tmux(const std::string& arguments) {
  return CommandOutput("tmux -S " + ShellQuoted(socket_) + " " + arguments + " 2>/dev/null");
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::string arguments = "send-keys";
  for (const std::string& key : keys)
    arguments += " " + ShellQuoted(key);
  Tmux(arguments);
}

void TmuxSession::SendText(const std::string& text) {
  Tmux("send-keys -l " + ShellQuoted(text));
}

void TmuxSession::SendBytes(const std::string& bytes) {
  std::string arguments = "send-keys -H";
  char hex[4];
  for (unsigned char c : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", c);
    arguments += std::string(" ") + hex;
  }
  Tmux(arguments);
}

void TmuxSession::TypeLine(const std::string& commandLine) {
  SendText(commandLine);
  SendKeys({"Enter"});
}

void TmuxSession::SetOption(const std::string& name, const std::string& value) {
  Tmux("set-option -g " + ShellQuoted(name) + " " + ShellQuoted(value));
}

void TmuxSession::Resize(int columns, int rows) {
  Tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::vector<std::string> TmuxSession::Screen() {
  return TrimmedRows(Tmux("capture-pane -p"));
}

std::vector<std::string> TmuxSession::ScreenWithAttributes() {
  return TrimmedRows(Tmux("capture-pane -p -e"));
}

namespace {

// The colours of every cell written, a letter each, of what capture-pane -e -N gave.
std::vector<std::string> ColoursOf(const std::string& captured) {
  // capture-pane -e gives an attribute where it changes, also from one row to the next; -N
  // keeps the blanks written at a row's end.
  std::vector<std::string> rows;
  std::istringstream lines(captured);
  int foreground = -1;
  int background = -1;
  for (std::string line; std::getline(lines, line);) {
    std::string row;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto byte = static_cast<unsigned char>(line[i]);
      if (byte == 0x1B && i + 1 < line.size() && line[i + 1] == '[') {
        const std::size_t end = line.find('m', i);
        if (end == std::string::npos) break;
        std::istringstream parameters(line.substr(i + 2, end - i - 2));
        for (std::string field; std::getline(parameters, field, ';');) {
          const int value = field.empty() ? 0 : std::stoi(field);
          if (value == 0) {
            foreground = background = -1;
          } else if (value >= 30 && value <= 37) {
            foreground = value - 30;
          } else if (value >= 40 && value <= 47) {
            background = value - 40;
          } else if (value == 39) {
            foreground = -1;
          } else if (value == 49) {
            background = -1;
          } else if (value == 38 || value == 48) {
            (value == 38 ? foreground : background) = 100;  // any colour of the larger sets
            std::getline(parameters, field, ';');
            if (field == "5") std::getline(parameters, field, ';');
          }
        }
        i = end;
      } else if ((byte & 0xC0) != 0x80) {  // a character's first byte: one cell
        row += foreground == -1 && background == -1 ? 'd'
               : foreground == 7 && background == 0 ? 'g'
                                                    : 'o';
      }
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

std::vector<std::string> TmuxSession::CellColours() {
  return ColoursOf(Tmux("capture-pane -p -e -N"));
}

std::string TmuxSession::CaptureHistory(const std::string& options) {
  const std::string size = Trim(Tmux("display-message -p '#{history_size}'"));
  if (size.empty() || size == "0") return {};
  return Tmux("capture-pane -p " + options + " -S -" + size + " -E -1");
}

std::vector<std::string> TmuxSession::History() {
  return TrimmedRows(CaptureHistory(""));
}

std::vector<std::string> TmuxSession::HistoryColours() {
  return ColoursOf(CaptureHistory("-e -N"));
}

std::pair<int, int> TmuxSession::ScrollRegion() {
  std::istringstream fields(
      Tmux("display-message -p '#{scroll_region_upper} #{scroll_region_lower}'"));
  std::pair<int, int> region{-1, -1};
  fields >> region.first >> region.second;
  return region;
}

CursorState TmuxSession::Cursor() {
  CursorState state;
  std::istringstream fields(Tmux("display-message -p '#{cursor_x} #{cursor_y} #{cursor_flag}'"));
  int flag = 0;
  fields >> state.x >> state.y >> flag;
  state.visible = flag != 0;
  return state;
}

int TmuxSession::PaneShellPid() {
  const std::string pid = Trim(Tmux("display-message -p '#{pane_pid}'"));
  if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoi(pid);
}

int TmuxSession::ProgramPid() {
  return ProgramPidOf(PaneShellPid());
}

int TmuxSession::ProgramPidOf(int shell) {
  if (shell <= 0) return -1;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const int pid = std::stoi(name);
    if (pty::ParentOf(pid) != shell) continue;
    if (ReadWholeFile(entry.path().string() + "/comm").rfind("lexdrill", 0) == 0) return pid;
  }
  return -1;
}

std::string TmuxSession::SignalProgram(int signal) {
  const int shell = PaneShellPid();
  if (shell <= 0) return "no signal: the session's pane has no shell";
  const int pid = ProgramPidOf(shell);
  if (pid <= 0) return "no signal: no drill runs in the session (it has not started, or ended)";
  return pty::SignalChild(pid, signal, shell);
}

bool WaitsForInput(int pid) {
  if (pid <= 0 || ProcessState(pid) != 'S') return false;
  std::istringstream fields(ReadWholeFile("/proc/" + std::to_string(pid) + "/syscall"));
  long number = -1;
  if (!(fields >> number)) return false;  // "running", or no such process
  const long waits[] = {
      SYS_read,
      SYS_ppoll,
      SYS_pselect6,
#ifdef SYS_poll
      SYS_poll,
#endif
  };
  return std::find(std::begin(waits), std::end(waits), number) != std::end(waits);
}

char ProcessState(int pid) {
  const std::string fields = pty::StatFields(pid);
  return fields.size() >= 2 ? fields[1] : 0;
}

bool AnyRow(const std::vector<std::string>& rows, const std::string& text) {
  return std::any_of(rows.begin(), rows.end(),
                     [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

std::string NumberedRows(const std::string& heading, const std::vector<std::string>& rows) {
  std::string text = heading + ":\n";
  int number = 1;
  for (const std::string& row : rows) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d|", number++);
    text += label + row + "\n";
  }
  return text;
}

bool PollScreen(const std::function<std::vector<std::string>()>& read,
                const std::function<bool(const std::vector<std::string>&)>& condition,
                const std::string& what, std::chrono::milliseconds timeout,
                const std::function<std::string()>& describe) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    if (condition(read())) return true;
    if (Clock::now() > deadline) {
      std::fprintf(stderr, "timed out waiting for %s\n%s", what.c_str(), describe().c_str());
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

std::string TmuxSession::DescribeScreen() {
  std::string text = NumberedRows("screen", Screen());
  const CursorState cursor = Cursor();
  text += "cursor " + std::to_string(cursor.x) + "," + std::to_string(cursor.y) +
          (cursor.visible ? " visible" : " hidden") + "\n";
  return text;
}

bool TmuxSession::WaitFor(const std::function<bool(const std::vector<std::string>&)>& condition,
                          const std::string& what, std::chrono::milliseconds timeout) {
  return PollScreen([this] { return Screen(); }, condition, what, timeout,
                    [this] { return DescribeScreen(); });
}

bool TmuxSession::WaitForRow(int row, const std::string& text) {
  return WaitFor(
      [&](const std::vector<std::string>& rows) {
        return static_cast<int>(rows.size()) >= row && rows[row - 1] == text;
      },
      "row " + std::to_string(row) + " to read \"" + text + "\"");
}

bool TmuxSession::WaitForCursor(int x, int y, bool visible) {
  const Clock::time_point deadline = Clock::now() + pty::kConditionWait;
  for (;;) {
    const CursorState cursor = Cursor();
    if (cursor.x == x && cursor.y == y && cursor.visible == visible) return true;
    if (Clock::now() > deadline) {
      std::fprintf(stderr, "timed out waiting for the cursor at %d,%d %s\n%s", x, y,
                   visible ? "visible" : "hidden", DescribeScreen().c_str());
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

int TmuxSession::WaitForExit(std::chrono::milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    const std::string status = Trim(ReadWholeFile(directory_ + "/status"));
    if (!status.empty()) return std::stoi(status);
    if (Clock::now() > deadline) {
      std::fprintf(stderr, "timed out waiting for the program to end\n%s",
                   DescribeScreen().c_str());
      return -1;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

std::string TmuxSession::Contents(const std::string& name) const {
  return ReadWholeFile(PathOf(name));
}

bool TmuxSession::WaitForContents(const std::string& name, const std::string& bytes) {
  const Clock::time_point deadline = Clock::now() + pty::kConditionWait;
  for (;;) {
    if (Contents(name) == bytes) return true;
    if (Clock::now() > deadline) {
      std::fprintf(stderr, "timed out waiting for %s to hold\n  %s\nit holds\n  %s\n%s",
                   name.c_str(), Escaped(bytes).c_str(), Escaped(Contents(name)).c_str(),
                   DescribeScreen().c_str());
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

std::string TmuxSession::SettingsNow() {
  const std::string tty = Trim(Tmux("display-message -p '#{pane_tty}'"));
  FILE* pipe = popen(("stty -g < " + ShellQuoted(tty)).c_str(), "r");
  if (pipe == nullptr) return {};
  char buffer[1024] = {};
  const std::size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
  pclose(pipe);
  return Trim(std::string(buffer, n));
}

int PendingInputOf(const std::string& tty) {
  const int fd = open(tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  int pending = -1;
  if (ioctl(fd, FIONREAD, &pending) != 0) pending = -1;
  close(fd);
  return pending;
}

int TmuxSession::PendingInput() {
  return PendingInputOf(Trim(Tmux("display-message -p '#{pane_tty}'")));
}

bool TmuxSession::WaitForTheDrillToRead() {
  return WaitFor(
      [this](const std::vector<std::string>&) {
        return WaitsForInput(ProgramPid()) && PendingInput() == 0;
      },
      "the drill to wait for a key, nothing typed waiting");
}

std::string TmuxSession::SettingsBefore() {
  return Trim(ReadWholeFile(directory_ + "/before"));
}
std::string TmuxSession::SettingsAfter() {
  return Trim(ReadWholeFile(directory_ + "/after"));
}

}  // namespace lexdrill::e2e
