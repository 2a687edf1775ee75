#include "screen_session.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "run_binary.h"

namespace lexdrill::e2e {
namespace {

constexpr const char* kSession = "lexdrill";

// A private directory for the sockets (screen wants it to be the user's alone) and the rest.
std::string MakeDirectory() {
  char pattern[] = "/tmp/lexdrill-screen-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  const std::string directory = pattern;
  std::ofstream(directory + "/screenrc") << "startup_message off\n";
  return directory;
}

std::string CommandFor(const std::string& directory) {
  return "SCREENDIR=" + ShellQuoted(directory) + " exec screen -c " +
         ShellQuoted(directory + "/screenrc") + " -S " + kSession +
         " env LEXDRILL_SCREEN_SESSION=" + ShellQuoted(directory) +
         " PS1='$ ' HISTFILE=/dev/null LANG=C.UTF-8 PATH=" + ShellQuoted(BinaryPath("")) +
         ":\"$PATH\" bash --norc --noprofile -i";
}

std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
    text.pop_back();
  return text;
}

// How many typed bytes wait unread in the input queue of the terminal a process reads (its
// standard input); -1 when there is no such process.
int PendingInputOfProgram(int pid) {
  if (pid <= 0) return -1;
  std::error_code gone;
  const std::string tty =
      std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/0", gone).string();
  return gone ? -1 : PendingInputOf(tty);
}

}  // namespace

ScreenSession::ScreenSession(int columns, int rows)
    : directory_(MakeDirectory()), tmux_(CommandFor(directory_), columns, rows) {
  // The shell is there once it prompts.
  WaitFor(
      [](const std::vector<std::string>& screen) { return !screen.empty() && screen[0] == "$"; },
      "the shell's first prompt");
}

ScreenSession::~ScreenSession() {
  Screen("-X quit");
  const std::string cleanup = "rm -rf " + ShellQuoted(directory_);
  if (std::system(cleanup.c_str()) != 0) {
  }
}

std::string ScreenSession::Screen(const std::string& arguments) {
  return CommandOutput("SCREENDIR=" + ShellQuoted(directory_) + " screen -S " + kSession + " " +
                       arguments + " 2>&1");
}

void ScreenSession::TypeLine(const std::string& commandLine) {
  tmux_.TypeLine(commandLine);
}
void ScreenSession::SendText(const std::string& text) {
  tmux_.SendText(text);
}
void ScreenSession::SendKeys(const std::vector<std::string>& keys) {
  tmux_.SendKeys(keys);
}

std::vector<std::string> ScreenSession::Screen() {
  return Hardcopy("");
}

std::vector<std::string> ScreenSession::HistoryAndScreen() {
  return Hardcopy("-h ");
}

std::vector<std::string> ScreenSession::ScrollBackColours() {
  const std::vector<std::string> window = tmux_.Screen();
  tmux_.SendKeys({"C-a", "["});
  std::vector<std::string> copying;
  const bool copyMode = tmux_.WaitFor(
      [&](const std::vector<std::string>& rows) {
        copying = rows;
        return AnyRow(rows, "Copy mode");
      },
      "screen's copy mode");
  tmux_.SendKeys({"C-b"});  // a page back
  const bool paged =
      copyMode &&
      tmux_.WaitFor([&](const std::vector<std::string>& rows) { return rows != copying; },
                    "a page of the scroll-back");
  std::vector<std::string> colours;
  if (paged) colours = tmux_.CellColours();
  // Its last row may show screen's message for a while ("Copy mode aborted").
  tmux_.SendKeys({"Escape"});
  tmux_.WaitFor(
      [&](const std::vector<std::string>& rows) {
        return rows.size() == window.size() && !rows.empty() &&
               std::equal(rows.begin(), rows.end() - 1, window.begin());
      },
      "the window again");
  return colours;
}

std::vector<std::string> ScreenSession::Hardcopy(const std::string& options) {
  const std::string copy = directory_ + "/hardcopy";
  std::remove(copy.c_str());
  Screen("-X hardcopy " + options + ShellQuoted(copy));
  std::vector<std::string> rows;
  std::ifstream file(copy, std::ios::binary);
  for (std::string line; std::getline(file, line);)
    rows.push_back(Trim(line));
  return rows;
}

ScreenSession::Drill ScreenSession::FindDrill() {
  // The drill of this session: the lexdrill process whose environment holds the session's mark,
  // the child of the session's shell, which holds it too.
  const std::string mark = std::string("LEXDRILL_SCREEN_SESSION=") + directory_ + '\0';
  const auto marked = [&](const std::string& proc) {
    return ReadWholeFile(proc + "/environ").find(mark) != std::string::npos;
  };
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string proc = entry.path().string();
    if (ReadWholeFile(proc + "/comm") != "lexdrill\n" || !marked(proc)) continue;
    const int pid = std::stoi(entry.path().filename().string());
    const int shell = pty::ParentOf(pid);
    if (shell > 0 && marked("/proc/" + std::to_string(shell))) return {pid, shell};
  }
  return {};
}

std::string ScreenSession::SignalProgram(int signal) {
  const Drill drill = FindDrill();
  if (drill.pid <= 0)
    return "no signal: no drill runs in the session (it has not started, or ended)";
  // SignalChild checks again that its parent is the session's shell, as FindDrill found it.
  return pty::SignalChild(drill.pid, signal, drill.shell);
}

int ScreenSession::PendingInput() {
  return PendingInputOfProgram(FindDrill().pid);
}

bool ScreenSession::WaitForTheDrillToRead() {
  return WaitFor(
      [this](const std::vector<std::string>&) {
        const int pid = FindDrill().pid;
        return WaitsForInput(pid) && PendingInputOfProgram(pid) == 0;
      },
      "the drill to wait for a key, nothing typed waiting");
}

std::string ScreenSession::DescribeScreen() {
  return NumberedRows("GNU screen's window", Screen());
}

bool ScreenSession::WaitFor(const std::function<bool(const std::vector<std::string>&)>& condition,
                            const std::string& what, std::chrono::milliseconds timeout) {
  return PollScreen([this] { return Screen(); }, condition, what, timeout,
                    [this] { return DescribeScreen(); });
}

}  // namespace lexdrill::e2e
