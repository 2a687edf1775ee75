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

// The endings go in before any step that can fail, and Ctrl+C, SIGPIPE and SIGXFSZ are quieted
// before the first byte goes out.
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
  // Only through the chosen device, so that no byte of the environment reaches a terminal as a
  // control sequence.
  if (no87OnScreen) WriteNo87(no87.value);

  if (InputTypedLines()) platform::InterruptBreaksReads();
  const int keyboard = InputRedirected() ? -1 : 0;
  // With no terminal to hand back, the signals' own actions are right as they stand.
  if (keyboard >= 0 || ScreenTerminal() >= 0) platform::InstallTerminalGuards();
  // A terminal that will not take the run's settings ends the run here, handed back: the drill
  // never runs on a terminal half set.
  if (keyboard >= 0 &&
      !(platform::SwitchOffBreak(keyboard) && platform::SetRawKeyboard(keyboard))) {
    Terminate(ExitCode());
  }
  const int screenFd = ScreenTerminal();
  if (screenFd >= 0 && (keyboard < 0 || !platform::SameTerminal(keyboard, screenFd))) {
    if (!platform::SetNoEcho(screenFd)) Terminate(ExitCode());
  } else if (screenFd >= 0) {
    AskTerminalAtTakeOver(keyboard);
  }
  SetUpKeyboard(keyboard, keyboard >= 0 && platform::LocaleIsUtf8());

  ResetArithmetic();
  DrillVariables variables;
  variables.list = list;
  SetQuizActive(true);
  RunDrill(variables);
}

}  // namespace lexdrill
