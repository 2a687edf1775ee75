/*
 * Checks that ReadItem takes comma-separated items in order from a byte store of numbered text
 * records, with the target's type, StringValue or Single, deciding how an item is read. A
 * ReadPosition carries the place from one call to the next, so each test is one ordered sequence
 * of reads and a skipped read would shift those after it. The built-in store is read to its end;
 * small stores built here cover failures, empty items and quoting.
 */
#include "items/data_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "support/raise_capture.h"
#include "support/single_value.h"

namespace lexdrill {
namespace {

using testing::RaisedBy;

// A store of records with the given texts, and the end marker.
std::vector<std::uint8_t> StoreOf(std::vector<std::string> texts) {
  // Each record is a line number, low byte first, then its text and a zero byte. StoreOf({" 5,"})
  // gives 64 00 20 35 2C 00, then the marker FF FF 01 00.
  std::vector<std::uint8_t> store;
  std::uint16_t line = 100;
  for (const std::string& text : texts) {
    store.push_back(static_cast<std::uint8_t>(line & 0xFF));
    store.push_back(static_cast<std::uint8_t>(line >> 8));
    store.insert(store.end(), text.begin(), text.end());
    store.push_back(0);
    line = static_cast<std::uint16_t>(line + 10);
  }
  // Added even when there are no texts, so an empty list still makes a store whose first read runs
  // out of data.
  store.insert(store.end(), {0xFF, 0xFF, 0x01, 0x00});
  return store;
}

// Resets the string space before each test, so strings assigned in one test don't carry over into
// the next.
class DataStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetStringSpace(); }
};

TEST_F(DataStoreTest, TheBuiltInVocabularyReadsInOrder) {
  const auto store = DataStore();
  EXPECT_EQ(store.size(), 383u);
  ReadPosition position;
  StringValue text;
  // Starts at -1 so that a read that stored nothing could not pass for the expected 20.
  Single number = testing::AsSingle(-1);
  ReadItem(store, position, text);
  EXPECT_EQ(text.View(), "I SPELL IN SPANISH YOU SPELL IN ENGLISH");
  ReadItem(store, position, number);
  EXPECT_EQ(testing::AsFloat(number), 20.0f);
  // The 20 pairs match the number just read; each takes two reads, Spanish first.
  const char* expected[][2] = {
      {"DIEZ Y OCHO", "EIGHTEEN"},
      {"JUEVES", "THURSDAY"},
      {"ESCRITORIO", "DESK"},
      {"PAPEL", "PAPER"},
      {"PARED", "WALL"},
      {"VENTANA", "WINDOW"},
      {"POBRE", "POOR"},
      {"COMODO", "COMFORTABLE"},
      {"LA CUCHARA", "SPOON"},
      {"JUGO DE NARANJA", "ORANGE JUICE"},
      {"EL INVIERNO", "WINTER"},
      {"NUNCA", "NEVER"},
      {"LA MADERA", "WOOD"},
      {"ORO", "GOLD"},
      {"ZAPATO", "SHOE"},
      {"PAN", "BREAD"},
      {"CERRADO", "CLOSED"},
      {"AYER", "YESTERDAY"},
      {"SECO", "DRY"},
      {"EL CORAZON", "HEART"},
  };
  for (const auto& pair : expected) {
    ReadItem(store, position, text);
    EXPECT_EQ(text.View(), pair[0]);
    ReadItem(store, position, text);
    EXPECT_EQ(text.View(), pair[1]);
  }
  // The position rests on the end marker; every further read is "Out of DATA".
  EXPECT_EQ(position.offset, store.size() - 2);
  // A known text shows that the failed reads below leave the target as it was.
  text.Assign("UNCHANGED");
  EXPECT_EQ(RaisedBy([&] { ReadItem(store, position, text); }), error::kOutOfData);
  EXPECT_EQ(RaisedBy([&] { ReadItem(store, position, number); }), error::kOutOfData);
  EXPECT_EQ(text.View(), "UNCHANGED");
  EXPECT_EQ(position.offset, store.size() - 2);
}

TEST_F(DataStoreTest, FailuresLeaveTargetAndPositionAlone) {
  struct Case {
    std::vector<std::string> records;
    bool intoNumber;
    std::uint16_t error;
  };
  const Case cases[] = {
      {{" 12AB"}, true, error::kSyntax},        // a number followed by letters
      {{" ABC"}, true, error::kSyntax},         // a word into a number
      {{" \"A\" B"}, false, error::kSyntax},    // text after a closing quote
      {{" 1E39"}, true, error::kOverflow},      // beyond the Single range
      {{" 2.5%"}, true, error::kTypeMismatch},  // a % suffix on a fraction
      {{}, false, error::kOutOfData},
  };
  for (const Case& c : cases) {
    // The empty case has no records[0] to index, so it gets a label of its own.
    SCOPED_TRACE(c.records.empty() ? std::string("(empty)") : c.records[0]);
    const std::vector<std::uint8_t> store = StoreOf(c.records);
    ReadPosition position;
    StringValue text;
    text.Assign("BEFORE");
    Single number = testing::AsSingle(7);
    const std::uint16_t raised = RaisedBy([&] {
      if (c.intoNumber) {
        ReadItem(store, position, number);
      } else {
        ReadItem(store, position, text);
      }
    });
    EXPECT_EQ(raised, c.error);
    EXPECT_EQ(text.View(), "BEFORE");
    EXPECT_EQ(testing::AsFloat(number), 7.0f);
    // The failure came on the first read, so the position must still be unset, not moved to the
    // start of the first record.
    EXPECT_FALSE(position.offset.has_value());
  }
}

TEST_F(DataStoreTest, ItemsAcrossRecordsEmptyItemsAndQuotes) {
  // Outside quotes the leading space is dropped, as in " A" giving "A"; inside them spaces and the
  // comma belong to the item. The four records yield 3, 1, 2 and 1 items.
  const std::vector<std::uint8_t> store = StoreOf({" A,,\" B, C \"", "", " 5,", " LAST"});
  ReadPosition position;
  StringValue text;
  Single number = testing::AsSingle(9);
  const char* texts[] = {"A", "", " B, C "};
  for (const char* expected : texts) {
    ReadItem(store, position, text);
    EXPECT_EQ(text.View(), expected);
  }
  ReadItem(store, position, text);  // the empty record is one empty item
  EXPECT_EQ(text.View(), "");
  ReadItem(store, position, number);
  EXPECT_EQ(testing::AsFloat(number), 5.0f);
  ReadItem(store, position, number);  // the empty item after the trailing comma reads as 0
  EXPECT_EQ(testing::AsFloat(number), 0.0f);
  ReadItem(store, position, text);
  EXPECT_EQ(text.View(), "LAST");
  EXPECT_EQ(RaisedBy([&] { ReadItem(store, position, text); }), error::kOutOfData);
}

}  // namespace
}  // namespace lexdrill
