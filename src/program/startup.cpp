#include "program/startup.h"

#include <cstring>

#include "console/device_choice.h"
#include "console/devices.h"
#include "console/direct_output.h"
#include "console/keyboard.h"
#include "console/screen_host.h"
#include "core/errors.h"
#include "core/line_end.h"
#include "core/run_state.h"
#include "core/single.h"
#include "core/string_value.h"
#include "platform/byte_io.h"
#include "platform/device_faults.h"
#include "platform/locale.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "program/drill.h"
#include "program/endings.h"
#include "program/termination.h"

namespace lexdrill {
namespace {

// Writes the NO87 value and CR LF as the first bytes of the output.
void WriteNo87(const char* value) {
  DirectOutputText(value);
  DirectOutputText(kLineEnd);
}

}  // namespace

VersionVerdict CheckSystemVersion(platform::SystemVersion version) {
  if (version.major < 2) return VersionVerdict::EndAtOnce;
  if (version.major == 2 && version.minor < 10) return VersionVerdict::TooOld;
  return VersionVerdict::Run;
}

void EndIfSystemTooOld(platform::SystemVersion version) {
  switch (CheckSystemVersion(version)) {
    case VersionVerdict::EndAtOnce:
      platform::EndProcess(exit_code::kNormal);
    case VersionVerdict::TooOld:
      StartupLayerError(4);
    case VersionVerdict::Run:
      break;
  }
}

const char* FindEntry(char** environment, std::string_view name) {
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, name.data(), name.size()) == 0) return *entry + name.size();
  }
  return nullptr;
}

ArithmeticUnit ArithmeticFor(const No87Entry& no87) {
  if (no87.present || !CoprocessorAvailable()) return ArithmeticUnit::Software;
  return ArithmeticUnit::Coprocessor;
}

TerminalEnvironment TerminalEnvironmentOf(char** environment) {
  TerminalEnvironment found;
  found.term = FindEntry(environment, "TERM=");
  found.screenSession = FindEntry(environment, "STY=") != nullptr;
  const char* noColour = FindEntry(environment, "NO_COLOR=");
  found.noColour = noColour != nullptr && *noColour != '\0';
  return found;
}

No87Entry FindNo87(char** environment) {
  const char* value = FindEntry(environment, "NO87=");
  if (value == nullptr) return {};
  while (*value == ' ')
    ++value;
  return {true, value};
}

// Start-up puts the run-time's own state back to its start and installs the endings of errors
// and Break, so that anything after it may fail. Before a byte is written, Ctrl+C is made to do
// nothing and a write to a closed pipe or past the file-size limit to fail rather than end the
// run; then the system's version is checked, which can end the run at once or with its report.
//
// Next the arithmetic is chosen: in software when NO87 is in the environment (its value, if it
// has one, is the first output), else on the processor's 80-bit unit where the build has one; a
// unit that will not hold the control settings counts as none. Each operation reports its own
// faults, so there is no trap handler to take over, and a SIGFPE from anywhere else is a crash.
//
// Then the screen's state and geometry are read, with how the terminal is drawn on (its
// description and the environment's TERM, STY and NO_COLOR; nothing visible changes yet), the
// string space is set up, and the devices are chosen: whether standard output and input are
// the terminal, a terminal that cannot place the cursor counting as a stream of lines. Only
// now does a NO87 value go onto a terminal's screen, or out through the stream that writes no
// control sequence to a terminal, so that no byte of the environment reaches the terminal as
// one. A terminal that takes lines keeps its own settings, and its Ctrl+C is Break. Where the
// keyboard or the screen is a terminal, the signals that end or stop the program are taken over
// so that it can be handed back (with no terminal their own actions are right as they stand); a
// keyboard terminal has its signal keys switched off and is read raw for the whole run, and a
// terminal that is only drawn on echoes nothing; a terminal that will not take these settings
// ends the run there, handed back, with exit code 1, so that the drill never runs with its
// terminal half set. A keyboard that is the screen's terminal answers what it is asked along
// with its keys: the take-over asks it for the user's cursor style. Last the arithmetic is put
// to its control settings, the drill's variables are made, cleared, and the drill runs; it ends
// the program itself.
//
// There is no memory to arrange (the data lives in the program's own fixed areas) and no
// machine to inspect (keys come through the terminal).
void StartUp(char** environment, const WordList* list) {
  ResetRunState();
  platform::ResetDeviceFaults();
  InstallEndings(kProgramEndings);
  platform::InstallQuietInterrupt();
  EndIfSystemTooOld(platform::QuerySystemVersion());

  const No87Entry no87 = FindNo87(environment);
  const bool no87OnScreen = no87.present && *no87.value != '\0' && platform::IsTerminal(1);
  if (no87.present && *no87.value != '\0' && !no87OnScreen) WriteNo87(no87.value);
  if (!SelectArithmetic(ArithmeticFor(no87)) && !SelectArithmetic(ArithmeticUnit::Software)) {
    StartupLayerError(2);
  }

  SetUpScreenHost(TerminalEnvironmentOf(environment));
  ResetStringSpace(kStringSpaceBytes);
  ChooseDevices(TerminalTakesLinesOnly());
  SetUpDevices();
  if (no87OnScreen) WriteNo87(no87.value);

  if (InputTypedLines()) platform::InterruptBreaksReads();
  const int keyboard = InputRedirected() ? -1 : 0;
  if (keyboard >= 0 || ScreenTerminal() >= 0) platform::InstallTerminalGuards();
  if (keyboard >= 0 &&
      !(platform::SwitchOffBreak(keyboard) && platform::SetRawKeyboard(keyboard))) {
    Terminate(ExitCode());
  }
  const int screenFd = ScreenTerminal();
  if (screenFd >= 0 && (keyboard < 0 || !platform::SameTerminal(keyboard, screenFd))) {
    if (!platform::SetNoEcho(screenFd)) Terminate(ExitCode());
  } else if (screenFd >= 0) {
    AskTerminalAtTakeOver();
  }
  SetUpKeyboard(keyboard, keyboard >= 0 && platform::LocaleIsUtf8());

  ResetArithmetic();
  DrillVariables variables;
  variables.list = list;
  SetQuizActive(true);
  RunDrill(variables);
}

}  // namespace lexdrill
