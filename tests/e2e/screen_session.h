// GNU screen with its default settings (no back-colour erase, no alternate screen), holding an
// interactive shell, as a user runs it: attached to a real terminal of a fixed size (a private
// tmux server), on a private socket directory (SCREENDIR). Its own window is read with
// hardcopy, so what a test sees is what screen keeps, not what it drew on the terminal outside.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/pty_process.h"
#include "tmux_session.h"

namespace lexdrill::e2e {

class ScreenSession {
 public:
  // The shell: bash without start-up files, the prompt "$ ", the binaries under test on its
  // PATH and LANG=C.UTF-8; only startup_message is turned off, so that the shell comes at once.
  explicit ScreenSession(int columns = pty::kTerminalColumns, int rows = pty::kTerminalRows);
  ~ScreenSession();
  ScreenSession(const ScreenSession&) = delete;
  ScreenSession& operator=(const ScreenSession&) = delete;

  void TypeLine(const std::string& commandLine);  // literal text, then Enter
  void SendText(const std::string& text);
  void SendKeys(const std::vector<std::string>& keys);  // tmux key names

  std::vector<std::string> Screen();  // screen's window, every row, trailing blanks removed
  // screen's scroll-back, oldest row first, then its window, as Screen() gives it.
  std::vector<std::string> HistoryAndScreen();
  // The colours of the scroll-back's last page, as copy mode shows it on the terminal outside
  // (TmuxSession::CellColours); the window is shown again after it. Empty when copy mode did
  // not show it.
  std::vector<std::string> ScrollBackColours();
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& condition,
               const std::string& what, std::chrono::milliseconds timeout = pty::kConditionWait);
  std::string DescribeScreen();

  // How many typed bytes wait unread in the input queue of the drill's terminal (screen's
  // window); -1 when no drill of this session runs.
  int PendingInput();
  // Sends signal to the drill, the child of the session's shell, and to nothing else: empty
  // when it went, else why not.
  [[nodiscard]] std::string SignalProgram(int signal);
  // Waits until the drill waits for a key, with nothing typed waiting for it; false after the
  // timeout.
  bool WaitForTheDrillToRead();

  TmuxSession& Outside() { return tmux_; }

 private:
  std::string Screen(const std::string& arguments);
  std::vector<std::string> Hardcopy(const std::string& options);
  // The drill of this session and its parent, the session's shell; -1 when no drill runs.
  struct Drill {
    int pid = -1;
    int shell = -1;
  };
  Drill FindDrill();
  std::string directory_;  // the socket directory, the configuration, the hardcopies
  TmuxSession tmux_;
};

}  // namespace lexdrill::e2e
