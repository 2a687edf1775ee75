// The real binary in a real terminal: a private tmux server at a fixed size. Every check waits
// for its screen condition with a timeout and shows the captured screen when it fails.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/pty_process.h"

namespace lexdrill::e2e {

struct CursorState {
  int x = -1;  // 0-based
  int y = -1;
  bool visible = false;
};

// An interactive shell in the session instead of one command: bash without start-up files,
// job control on, the prompt "$ ", a job's change of state reported at once (set -b), the
// binaries under test on its PATH and LANG=C.UTF-8. Commands are typed at it.
struct InteractiveShell {};

class TmuxSession {
 public:
  // Starts command (run by sh, in the session's own directory, standard error to a file that
  // must stay empty) in a new detached session of columns x rows. The command runs inside a wrapper
  // that records the terminal settings before and after it and its exit status, then keeps the pane
  // open so that its last screen can be read.
  TmuxSession(const std::string& command, int columns = pty::kTerminalColumns,
              int rows = pty::kTerminalRows);
  explicit TmuxSession(InteractiveShell, int columns = pty::kTerminalColumns,
                       int rows = pty::kTerminalRows);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Key names as tmux send-keys takes them (Left, C-c, Enter...).
  void SendKeys(const std::vector<std::string>& keys);
  void SendText(const std::string& text);    // literal text
  void SendBytes(const std::string& bytes);  // raw bytes (send-keys -H)
  void Resize(int columns, int rows);
  void SetOption(const std::string& name, const std::string& value);  // set-option -g

  void TypeLine(const std::string& commandLine);  // literal text, then Enter

  std::vector<std::string> Screen();  // every row, trailing blanks removed
  // Every row with its attributes as SGR sequences (capture-pane -e).
  std::vector<std::string> ScreenWithAttributes();
  // The colours of every cell written, a letter each, row by row: 'd' the terminal's own
  // colours, 'g' light grey on black (SGR 37 and 40), 'o' any other. A row ends where tmux
  // keeps nothing written: cells only ever erased are left out.
  std::vector<std::string> CellColours();
  // The pane's scroll-back, oldest row first: its rows, trailing blanks removed, and their
  // colours as CellColours gives them.
  std::vector<std::string> History();
  std::vector<std::string> HistoryColours();
  // The scroll region, 0-based rows top and bottom.
  std::pair<int, int> ScrollRegion();
  CursorState Cursor();
  // The drill's process id: a process named lexdrill... whose parent is the pane's shell (the
  // wrapper or the interactive shell); -1 when there is none, as before it starts or after it
  // has ended.
  int ProgramPid();
  // Sends signal to the drill, the pane shell's child, and to nothing else: empty when it went,
  // else why not (no drill runs, say), and nothing was sent.
  [[nodiscard]] std::string SignalProgram(int signal);

  // Waits until condition holds of the screen; false after the timeout (the screen is then
  // printed as the reason).
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& condition,
               const std::string& what, std::chrono::milliseconds timeout = pty::kConditionWait);
  bool WaitForRow(int row, const std::string& text);  // row 1-based, exact after trimming
  bool WaitForCursor(int x, int y, bool visible);

  // After the program ended: its exit status (or 128 + signal), and the terminal settings
  // before and after (stty -g). Waits for the end up to the timeout; -1 if it did not end.
  int WaitForExit(std::chrono::milliseconds timeout = pty::kConditionWait);
  std::string SettingsBefore();
  std::string SettingsAfter();

  std::string DescribeScreen();

  // A file in the session's own directory (for a command to write to), and its bytes.
  std::string PathOf(const std::string& name) const { return directory_ + "/" + name; }
  std::string Contents(const std::string& name) const;
  // Waits until the file holds exactly bytes; false (with what it holds) after the timeout.
  bool WaitForContents(const std::string& name, const std::string& bytes);
  // The terminal settings of the pane now (stty -g), as seen from outside.
  std::string SettingsNow();
  // The shell's own notice of a program ended by a signal ("Terminated") is expected on
  // standard error; a sanitizer report still is not.
  void AcceptShellNotices() { acceptShellNotices_ = true; }

  // How many typed bytes wait in the pane's input queue, unread.
  int PendingInput();
  // Waits until the drill waits for a key, with nothing typed waiting for it; false after the
  // timeout. A key sent then is the one it reads, however busy the machine.
  bool WaitForTheDrillToRead();

 private:
  std::string Tmux(const std::string& arguments);
  std::string CaptureHistory(const std::string& options);  // capture-pane of the scroll-back
  int PaneShellPid();  // the pane's own process, as this session's tmux server says; -1: none
  int ProgramPidOf(int shell);  // ProgramPid, the pane's shell known
  std::string directory_;
  std::string socket_;
  bool acceptShellNotices_ = false;
};

// Whether any of the rows holds text.
bool AnyRow(const std::vector<std::string>& rows, const std::string& text);

// The rows numbered, one a line, under a heading: for failure messages.
std::string NumberedRows(const std::string& heading, const std::vector<std::string>& rows);

// Reads a screen until condition holds of it, every 30 ms; false after the timeout, with the
// screen as describe gives it printed as the reason.
bool PollScreen(const std::function<std::vector<std::string>()>& read,
                const std::function<bool(const std::vector<std::string>&)>& condition,
                const std::string& what, std::chrono::milliseconds timeout,
                const std::function<std::string()>& describe);

// How many typed bytes wait unread in the input queue of a terminal (its path); -1 when it
// cannot be opened.
int PendingInputOf(const std::string& tty);

// What a command run by sh writes to its standard output.
std::string CommandOutput(const std::string& command);

// The whole of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Text in single quotes for sh, the quotes in it escaped.
std::string ShellQuoted(const std::string& text);

// A row from capture-pane -e without the sequences that only give the terminal's own colours
// back (SGR 0, 39 and 49); any other attribute stays in it.
std::string WithoutDefaultColours(const std::string& row);

// Whether a process is asleep in a read or a poll (/proc/<pid>/syscall), as a program that waits
// for input is.
bool WaitsForInput(int pid);

// The state letter of a process (/proc/<pid>/stat: R, S, T for stopped...), or 0 when it is
// gone.
char ProcessState(int pid);

}  // namespace lexdrill::e2e
