// A piece of the program run in a child process of the test, for what would change the test's
// own process: the signal dispositions, an end by a signal, a session and controlling terminal
// of its own. The child starts with the signals as a shell leaves them (every disposition the
// default, none blocked), an alarm set for its limit, no script of the scripted system calls,
// and writes no core file; it says what it found with ChildSays, which is async-signal-safe,
// so that a signal handler's step can say it too.
//
// On a terminal, the child leads a new session whose controlling terminal is a new
// pseudo-terminal of the standard size, its standard input and output; a terminal model plays
// the terminal's side while it runs: it takes what the child writes and sends back the
// answers it owes (support/vt_model.h).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/vt_model.h"

namespace lexdrill::testing {

// In the child: what it says, in the order said.
void ChildSays(std::string_view text);

// In a child on a terminal: the terminal's own side, for it to type at itself.
int ChildTerminalMaster();

struct ChildOptions {
  bool newSession = false;  // leads a new session, alone in its process group: its stops are
                            // discarded (an orphaned group) and it has no controlling terminal
  std::optional<VtModel> terminal;  // on a terminal this model plays (a new session too)
  // A child that outlasts this gets its alarm (SIGALRM); one that outlasts it twice over its
  // terminal hung up.
  std::chrono::seconds limit{30};
};

struct ChildEnd {
  std::string said;
  int exitCode = -1;  // -1 when a signal ended it
  int signal = 0;
  bool hungUp = false;           // it outlasted its limit twice over
  std::string output;            // what it wrote to its terminal
  VtModel terminal;              // the model after all of it
  bool settingsAsFound = false;  // the terminal's settings after its end are those before
};

// Runs fn in a child and waits for its end; a child that returns from fn exits with 0.
ChildEnd RunInChild(const std::function<void()>& fn, ChildOptions options = {});

}  // namespace lexdrill::testing
