// The real binary on a pseudo-terminal the test owns: the program is a new session's leader,
// the terminal its controlling terminal, with the settings a new terminal has (cooked, echo,
// CR turned into LF). Every byte the program sends to the terminal goes into a terminal model,
// so that a test sees the screen, the pen, the cursor's visibility and style and the scroll
// region; the terminal's settings are read through the test's own hold on it.
//
// A session leader's process group is orphaned: a stop request (SIGTSTP) never stops it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "run_binary.h"
#include "support/vt_model.h"

namespace lexdrill::e2e {

struct PtyOptions {
  std::string binary = LEXDRILL_BINARY;
  std::vector<std::string> arguments;  // after the program's name
  // Terminal, File (a file of the session's), DevTty, DevNull, DevFull or Closed.
  StreamKind inputKind = StreamKind::Terminal;
  StreamKind outputKind = StreamKind::Terminal;
  std::string input;  // input File: what it holds
  // Typed at the terminal before the program starts (the terminal is still cooked then).
  std::string typedAhead;
  // What the terminal shows before the program starts (a shell's lines), as bytes it was sent.
  std::string shownBefore;
  // The terminal's open file left non-blocking, as a parent may leave it (the standard streams
  // that are on the terminal share it).
  bool nonBlocking = false;
  long fileSizeLimit = -1;          // RLIMIT_FSIZE in bytes; -1: none
  std::vector<int> ignoredSignals;  // ignored when the program starts (as nohup leaves SIGHUP)
  std::vector<std::string> environment{"LANG=C.UTF-8", "TERM=xterm"};
  // The terminal the model plays (an xterm by default): back-colour erase, the alternate
  // screen, what its scroll-back keeps, and the requests it answers (the device attributes; the
  // cursor style, cursorStyle being the user's own, or none when it is -1), each answer held back
  // for answerDelay.
  bool backColourErase = true;
  testing::VtAlternateScreen alternateScreen = testing::VtAlternateScreen::Kept;
  bool clearsIntoHistory = false;  // a clear of the whole screen goes into the scroll-back
  bool answersAttributes = true;
  int cursorStyle = -1;
  std::chrono::milliseconds answerDelay{0};
};

struct PtyEnd {
  bool ended = false;
  int exitCode = -1;  // -1 when it ended by a signal
  int signal = 0;
};

class PtySession {
 public:
  explicit PtySession(const PtyOptions& options = {});
  // Kills the program if it still runs. Nothing may have gone to its standard error that
  // TakeErrors did not take.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void Type(std::string_view bytes);  // keys, as the terminal sends them
  // Sends signal to the program, the session's own child: empty when it went, else why not.
  [[nodiscard]] std::string Signal(int signal);
  pid_t Pid() const { return pid_; }

  // Reads what the program writes into the model until condition holds; false after the
  // timeout (the screen is printed as the reason).
  bool WaitFor(const std::function<bool(const testing::VtModel&)>& condition,
               const std::string& what, std::chrono::milliseconds timeout = pty::kConditionWait);
  bool WaitForRow(int row, const std::string& text);  // 1-based, trailing blanks dropped
  bool ScreenShows(const std::string& text);          // somewhere on the screen

  // Waits for the end of the program. reading false: the terminal is not read meanwhile.
  PtyEnd WaitForEnd(std::chrono::milliseconds timeout = pty::kConditionWait, bool reading = true);

  // Fills the terminal's output queue (from the test's own hold on it) until it takes no more,
  // so that the program's next write finds it full. The filler never reaches the model.
  void FillOutputQueue();
  // Reads nothing from the terminal for this long: a stalled terminal.
  void Stall(std::chrono::milliseconds duration);

  // The terminal's settings (as stty -g gives them) before the program started, and now.
  std::string SettingsBefore() const;
  std::string SettingsNow() const;
  // The settings from before the program started put on the terminal again, as a shell puts
  // its own on when a job stops.
  void PutSettingsBack();
  // Once the program has ended: what waits in the terminal for whoever reads it next (the
  // shell), taken. The terminal must be in line mode, as the program found it.
  std::string TakeInputLeft();

  const testing::VtModel& Vt() const { return vt_; }
  // Answers of the model's are held back still (answerDelay).
  bool AnswersHeld() const { return !answersHeld_.empty(); }
  // Everything the program wrote to the terminal so far.
  const std::string& Written() const { return written_; }
  std::string OutputFile() const;  // output File: what it holds
  // What the program wrote to its standard error so far, taken: the end of the session finds
  // only what came after.
  std::string TakeErrors();
  std::string DescribeScreen() const;

 private:
  bool ReadTerminal(std::chrono::milliseconds wait);
  void Take(std::string_view bytes);  // what came out of the terminal, into the model
  void ReadToTheMark();
  void SendAnswers();
  std::string directory_;
  std::chrono::milliseconds answerDelay_{0};
  std::string answersHeld_;  // the model's answers, to go to the program once due
  std::chrono::steady_clock::time_point answersDue_{};
  int master_ = -1;
  int heldSlave_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::size_t fillerLeft_ = 0;  // bytes of filler still to come out of the terminal
  termios termiosBefore_{};
  std::string written_;
  testing::VtModel vt_;
};

// What differs, after the run, from the terminal the program found: the cursor hidden or in
// another style than userStyle, the pen or a cell not in the terminal's own colours, a scroll
// region set, the alternate screen or a window title left pushed, sequences the model does not
// know. Empty when the terminal is as it was.
std::string HandBackFaults(const testing::VtModel& vt, int userStyle = 0);

// The rows of the model's screen, trailing blanks removed, down to its last row that is not
// empty.
std::vector<std::string> ShownRows(const testing::VtModel& vt);

// Runs the program with arguments that it refuses, on a terminal (standard input and output,
// the controlling terminal; standard error a file): it must end with exit code 2, having sent
// the terminal no byte and changed none of its settings. Returns what it wrote to standard
// error.
std::string RefusalOnATerminal(const std::vector<std::string>& arguments);

// The settings of a terminal descriptor, as stty -g prints them.
std::string SettingsText(const termios& settings);

}  // namespace lexdrill::e2e
