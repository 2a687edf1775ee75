#include "platform/undo_list.h"

#include <gtest/gtest.h>

#include <string>

namespace lexdrill::platform {
namespace {

std::string ran;

TEST(UndoListTest, StepsRunNewestFirstAndOnceAtTermination) {
  ran.clear();
  RegisterUndo({[] { ran += "a"; }, [] { ran += "A"; }});
  RegisterUndo({[] { ran += "b"; }, nullptr});
  RegisterUndo({[] { ran += "c"; }, [] { ran += "C"; }});
  // The signal form runs the steps that have one, newest first, and leaves them all in place
  // for a stop that is followed by a continue.
  RunUndoFromSignal();
  EXPECT_EQ(ran, "CA");
  RunUndoFromSignal();
  EXPECT_EQ(ran, "CACA");
  ran.clear();
  RunUndo();
  EXPECT_EQ(ran, "cba");
  RunUndo();
  RunUndoFromSignal();
  EXPECT_EQ(ran, "cba");
}

}  // namespace
}  // namespace lexdrill::platform
