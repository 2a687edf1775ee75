#include "runtime/startup.h"

#include <cstring>

#include "console/device_choice.h"
#include "console/devices.h"
#include "console/direct_output.h"
#include "console/keyboard.h"
#include "console/screen_host.h"
#include "platform/byte_io.h"
#include "platform/floating_point.h"
#include "platform/locale.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "quiz/drill.h"
#include "runtime/endings.h"
#include "runtime/errors.h"
#include "runtime/run_state.h"
#include "runtime/string_value.h"

namespace lexdrill {
namespace {

void RunDrillBody(void* variables) {
  RunDrill(*static_cast<DrillVariables*>(variables));
}

std::uint16_t ErrorOfFault(platform::ArithmeticFault fault) {
  switch (fault) {
    case platform::ArithmeticFault::DivisionByZero:
    case platform::ArithmeticFault::IntegerDivision:
      return error::kDivisionByZero;
    default:
      // Invalid operation and overflow. (x86-64 has no overflow trap instruction, so the
      // integer overflow fault, error 6 in the quiz's code, never arrives.)
      return error::kOverflow;
  }
}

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
  // 4. Nothing for the start-up layer to record: the fault handler is saved in step 7.

  // 5. Floating point. Arithmetic is the same with or without NO87: there is no separate
  // coprocessor to choose. The value goes out first; on a terminal it goes onto the screen
  // once that exists (step 11), so that no byte of the environment reaches the terminal
  // as a control sequence.
  const No87Entry no87 = FindNo87(environment);
  const bool no87OnScreen = no87.present && *no87.value != '\0' && platform::IsTerminal(1);
  if (no87.present && *no87.value != '\0' && !no87OnScreen) WriteNo87(no87.value);
  if (!platform::InstallFloatingPoint()) StartupLayerError(2);

  // 6. (Ctrl+C and closed pipes: at the start.) Signals that end or stop the program hand the
  // terminal back first.
  platform::InstallTerminalGuards();
  // 7. The arithmetic faults become run-time errors.
  platform::InstallFaultHandler();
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
  const int keyboard = InputRedirected() ? -1 : 0;
  if (keyboard >= 0) {
    platform::SwitchOffBreak(keyboard);
    platform::SetRawKeyboard(keyboard);
  }
  const int screenFd = ScreenTerminal();
  if (screenFd >= 0 && (keyboard < 0 || !platform::SameTerminal(keyboard, screenFd))) {
    platform::SetNoEcho(screenFd);
  }
  SetUpKeyboard(keyboard, keyboard >= 0 && platform::LocaleIsUtf8());

  // 13. The floating-point unit to the control settings.
  platform::ResetFloatingPoint();
  // 14. The drill's frame: its variables, cleared.
  DrillVariables variables;

  // 15. Into the drill. It ends the program itself; a fault in its arithmetic comes back
  // here and is reported at the drill's call site.
  SetQuizActive(true);
  const platform::ArithmeticFault fault = platform::RunCatchingFaults(RunDrillBody, &variables);
  RaiseError(ErrorOfFault(fault));
}

}  // namespace lexdrill
