/*
 * Checks strings whose bodies live in one shared space of limited size: copying, handing over a
 * temporary's body, compaction, and the errors when space or temporaries run out. The fixture
 * resets the space around each test, and tests that need it tight reset it again with a small size
 * before they make any string. Errors are read as numbers through RaisedBy, where 0 means none.
 */
#include "core/string_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "support/raise_capture.h"

namespace lexdrill {
namespace {

using testing::RaisedBy;

class StringValueTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetStringSpace(); }
  void TearDown() override { ResetStringSpace(); }
};

TEST_F(StringValueTest, AssignmentGivesTheTargetItsOwnCopy) {
  StringValue first;
  first.Assign("THE CORRECT ANSWER IS:");
  StringValue second;
  second = first;
  // Changing the source after the copy would show in second if the two shared a body.
  first.Assign("TRY AGAIN");
  EXPECT_EQ(second.View(), "THE CORRECT ANSWER IS:");
  EXPECT_EQ(first.View(), "TRY AGAIN");
  StringValue third(second);
  second.Assign("");
  EXPECT_EQ(third.View(), "THE CORRECT ANSWER IS:");
  EXPECT_TRUE(second.Empty());
}

TEST_F(StringValueTest, ATemporaryResultHandsItsBodyToTheVariable) {
  StringValue answer;
  // Measured while answer is still empty, so that assigning an empty string at the end must bring
  // the use back to exactly this level.
  const std::size_t before = StringSpaceInUse();
  answer = TempString("EIGHTEEN");
  EXPECT_EQ(answer.View(), "EIGHTEEN");
  EXPECT_EQ(TemporariesHeld(), 0);
  answer = TempString("");
  EXPECT_EQ(StringSpaceInUse(), before);
}

TEST_F(StringValueTest, FreedSpaceIsReusedByCompaction) {
  // A small space that holds three 100-byte strings at a time, filled and emptied many
  // times over, with a long-lived string in between that must survive every move.
  ResetStringSpace(400);
  StringValue keeper;
  keeper.Assign("KEEP ME");
  const std::string hundred(100, 'x');
  // A round stores 301 bytes of text, so 50 rounds store 15050 in a space of 400: this works only
  // if freed bodies are used again.
  for (int round = 0; round < 50; ++round) {
    StringValue a;
    StringValue b;
    a.Assign(hundred);
    b.Assign(hundred);
    a.Assign(hundred + "!");  // the old body of a becomes a hole to squeeze out
  }
  EXPECT_EQ(keeper.View(), "KEEP ME");
}

TEST_F(StringValueTest, CopyOfAStringThatMovesDuringTheCopy) {
  // The copy needs a compaction, which moves the source: the copy must still be right.
  ResetStringSpace(256);
  // The optional lets this string end before source does, which leaves a gap while source lives
  // on.
  std::optional<StringValue> hole;
  hole.emplace();
  hole->Assign(std::string(100, 'h'));
  StringValue source;
  source.Assign(std::string(60, 's'));
  hole.reset();
  StringValue copy(source);
  EXPECT_EQ(copy.View(), std::string(60, 's'));
  EXPECT_EQ(source.View(), std::string(60, 's'));
}

TEST_F(StringValueTest, AStringThatCannotBeStoredRaisesOutOfStringSpace) {
  ResetStringSpace(128);
  StringValue big;
  EXPECT_EQ(RaisedBy([&] { big.Assign(std::string(200, 'b')); }), error::kOutOfStringSpace);
  EXPECT_TRUE(big.Empty());  // unchanged
  StringValue fits;
  EXPECT_EQ(RaisedBy([&] { fits.Assign(std::string(60, 'f')); }), 0);
  StringValue second;
  // The two texts make 120 bytes, less than 128, yet the second is refused: the limit covers more
  // than the bare text.
  EXPECT_EQ(RaisedBy([&] { second.Assign(std::string(60, 'g')); }), error::kOutOfStringSpace);
  EXPECT_EQ(fits.View(), std::string(60, 'f'));
}

TEST_F(StringValueTest, ATwentyFirstTemporaryRaisesStringFormulaTooComplex) {
  std::vector<TempString> held;
  // Without the reserve a growing vector would build new TempStrings beside the old ones, and the
  // count of temporaries held would no longer follow the loop.
  held.reserve(kTemporaryStrings + 1);
  for (int i = 0; i < kTemporaryStrings; ++i)
    held.emplace_back("T");
  EXPECT_EQ(TemporariesHeld(), kTemporaryStrings);
  EXPECT_EQ(RaisedBy([&] { held.emplace_back("ONE TOO MANY"); }), error::kStringFormulaTooComplex);
  // The refused temporary must not keep a place, so giving back a single one is enough for the
  // next to fit.
  EXPECT_EQ(TemporariesHeld(), kTemporaryStrings);
  held.pop_back();
  EXPECT_EQ(RaisedBy([&] { held.emplace_back("FITS AGAIN"); }), 0);
}

TEST_F(StringValueTest, EqualityIsByteForByte) {
  StringValue a;
  StringValue b;
  a.Assign("ORANGE JUICE");
  b.Assign("ORANGE JUICE");
  EXPECT_TRUE(a == b);
  // An inner blank, a trailing blank and then letter case alone each make the strings differ:
  // nothing is trimmed or folded.
  b.Assign("ORANGE  JUICE");
  EXPECT_FALSE(a == b);
  b.Assign("ORANGE JUICE ");
  EXPECT_FALSE(a == b);
  b.Assign("orange juice");
  EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace lexdrill
