#include "program/startup.h"

#include <cstring>

#include "console/device_choice.h"
#include "console/devices.h"
#include "console/direct_output.h"
#include "console/keyboard.h"
#include "console/screen_host.h"
#include "core/errors.h"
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
  DirectOutputByte(0x0D);
  DirectOutputByte(0x0A);
}

}  // namespace

VersionVerdict CheckSystemVersion(platform::SystemVersion version) {
  if (version.major < 2) return VersionVerdict::EndAtOnce;
  if (version.major == 2 && version.minor < 10) return VersionVerdict::TooOld;
  return VersionVerdict::Run;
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

No87Entry FindNo87(char** environment) {
  const char* value = FindEntry(environment, "NO87=");
  if (value == nullptr) return {};
  while (*value == ' ')
    ++value;
  return {true, value};
}

void StartUp(char** environment) {
  // The run-time's own state at its start values: pending message, exit code, no catcher, not
  // terminating.
  ResetRunState();
  platform::ResetDeviceFaults();
  InstallEndings(kProgramEndings);
  // Step 6's first half comes before anything is written: Ctrl+C does nothing, and a closed
  // pipe does not end the run, not even at the version report of step 1 or the NO87 value.
  platform::InstallQuietInterrupt();
  // 1. The operating system's version.
  switch (CheckSystemVersion(platform::QuerySystemVersion())) {
    case VersionVerdict::EndAtOnce:
      platform::EndProcess(0);
    case VersionVerdict::TooOld:
      StartupLayerError(4);
    case VersionVerdict::Run:
      break;
  }
  // 2. Memory: nothing to arrange; the data lives in the program's own fixed areas.
  // 3. The drill's variables are cleared where they are made (step 15).
  // 4. Nothing for the start-up layer to record: no fault handler is taken over (step 7).

  // 5. Floating point: with NO87 in software, else on the processor's 80-bit unit where the
  // build has one (x86-64), else in software; the results are the same. The value goes out
  // first; on a terminal it goes onto the screen once that exists (step 11), so that no byte
  // of the environment reaches the terminal as a control sequence.
  const No87Entry no87 = FindNo87(environment);
  const bool no87OnScreen = no87.present && *no87.value != '\0' && platform::IsTerminal(1);
  if (no87.present && *no87.value != '\0' && !no87OnScreen) WriteNo87(no87.value);
  // A unit that will not hold the control settings (an emulator's, say) counts as none.
  if (!SelectArithmetic(ArithmeticFor(no87)) && !SelectArithmetic(ArithmeticUnit::Software)) {
    StartupLayerError(2);
  }

  // 6. (Ctrl+C, closed pipes and the file-size limit: at the start.) The signals that end or
  // stop the program are taken over in step 12, once it is known whether there is a terminal
  // to hand back: without one their own actions are right as they stand.
  // 7. The arithmetic's faults are no traps here: each operation reports its own, which
  // raises the run-time error at once (runtime/single.h). A SIGFPE from anywhere else is a
  // crash like any other (step 6).
  // 8. Machine details: none (no interrupt controller; keys come through the terminal).

  // 9. The screen's state and geometry; nothing visible changes yet.
  SetUpScreenHost(FindEntry(environment, "TERM="));
  // 10. String storage.
  ResetStringSpace(kStringSpaceBytes);
  // 11. Device choice.
  ChooseDevices();
  SetUpDevices();
  if (no87OnScreen) WriteNo87(no87.value);

  // 12. Break checking off: at a keyboard terminal, its signal keys. The keyboard is read raw
  // for the whole run, and a terminal that is only drawn on does not echo keys over the grid.
  // A terminal that will not take these settings ends the run here, handed back, with exit
  // code 1: the drill never runs with its terminal half set.
  const int keyboard = InputRedirected() ? -1 : 0;
  if (keyboard >= 0 || ScreenTerminal() >= 0) platform::InstallTerminalGuards();
  if (keyboard >= 0 &&
      !(platform::SwitchOffBreak(keyboard) && platform::SetRawKeyboard(keyboard))) {
    Terminate(ExitCode());
  }
  const int screenFd = ScreenTerminal();
  if (screenFd >= 0 && (keyboard < 0 || !platform::SameTerminal(keyboard, screenFd)) &&
      !platform::SetNoEcho(screenFd)) {
    Terminate(ExitCode());
  }
  SetUpKeyboard(keyboard, keyboard >= 0 && platform::LocaleIsUtf8());

  // 13. The floating-point unit to the control settings.
  ResetArithmetic();
  // 14. The drill's frame: its variables, cleared.
  DrillVariables variables;

  // 15. Into the drill. It ends the program itself.
  SetQuizActive(true);
  RunDrill(variables);
}

}  // namespace lexdrill
