// Running a piece of code the way the quiz runs it, with an ErrorCatcher installed, to see
// which run-time error it raises.
#pragma once

#include <cstdint>
#include <utility>

#include "core/errors.h"
#include "core/run_state.h"

namespace lexdrill::testing {

// The error number fn raised, or 0 when it raised none.
template <class Fn>
std::uint16_t RaisedBy(Fn&& fn) {
  const bool wasActive = QuizActive();
  SetQuizActive(true);
  std::uint16_t raised = 0;
  try {
    ErrorCatcher catcher;
    std::forward<Fn>(fn)();
  } catch (const RuntimeError& caught) {
    raised = caught.number;
  }
  SetQuizActive(wasActive);
  return raised;
}

}  // namespace lexdrill::testing
