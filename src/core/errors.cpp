#include "core/errors.h"

#include "platform/process.h"

namespace lexdrill {
namespace {

// Owned here: the endings in force.
Endings endings;

[[noreturn]] void EndAtOnce() {
  platform::EndProcess(exit_code::kErrorReported);
}

}  // namespace

ErrorCatcher::ErrorCatcher() {
  SetCatcherInstalled(true);
}
ErrorCatcher::~ErrorCatcher() {
  SetCatcherInstalled(false);
}

void InstallEndings(Endings installed) {
  endings = installed;
}

void RaiseError(std::uint16_t number) {
  const RuntimeError raised{number, ReturnPoint()};
  // Before the quiz runs there is no catcher to go to: the ending takes the short path.
  if (QuizActive() && CatcherInstalled()) {
    SetCatcherInstalled(false);
    throw raised;
  }
  if (endings.error != nullptr) endings.error(raised);
  EndAtOnce();
}

void BreakProgram() {
  if (endings.breakKey != nullptr) endings.breakKey();
  EndAtOnce();
}

}  // namespace lexdrill
