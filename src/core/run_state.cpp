#include "core/run_state.h"

namespace lexdrill {
namespace {

struct RunState {
  std::uint16_t pendingMessage = 0;
  std::uint8_t exitCode = exit_code::kNormal;
  bool quizActive = false;
  CodeAddress returnPoint{kQuizCodeSegment, 0};
  bool catcherInstalled = false;
  bool terminating = false;
};

RunState state;

}  // namespace

std::uint16_t PendingMessage() {
  return state.pendingMessage;
}
void SetPendingMessage(std::uint16_t number) {
  state.pendingMessage = number;
}

std::uint8_t ExitCode() {
  return state.exitCode;
}
void SetExitCode(std::uint8_t code) {
  state.exitCode = code;
}

bool QuizActive() {
  return state.quizActive;
}
void SetQuizActive(bool on) {
  state.quizActive = on;
}

void CallFrom(std::uint16_t returnOffset) {
  state.returnPoint = {kQuizCodeSegment, returnOffset};
}
CodeAddress ReturnPoint() {
  return state.returnPoint;
}

bool CatcherInstalled() {
  return state.catcherInstalled;
}
void SetCatcherInstalled(bool on) {
  state.catcherInstalled = on;
}

bool Terminating() {
  return state.terminating;
}
void SetTerminating(bool on) {
  state.terminating = on;
}

void ResetRunState() {
  state = RunState{};
}

}  // namespace lexdrill
