#include "models/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "models/key_code.h"

namespace lexdrill {

// gtest finds it by the argument's namespace, so it cannot hide in an unnamed one.
inline void PrintTo(const KeyCode& key, std::ostream* out) {
  *out << "{" << static_cast<int>(key.character) << ", " << static_cast<int>(key.scan) << "}";
}

namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;

constexpr KeyCode Char(std::uint8_t c) {
  return {c, 0};
}
constexpr KeyCode Ext(std::uint8_t scan) {
  return {0, scan};
}

constexpr KeyCode kEsc{0x1B, 0x01};
constexpr KeyCode kBackspace{0x08, 0x0E};
constexpr KeyCode kEnter{0x0D, 0x1C};
constexpr KeyCode kTab{0x09, 0x0F};
constexpr KeyCode kUnknown = Ext(scan::kUnknown);

constexpr KeyCode kUp = Ext(0x48);
constexpr KeyCode kDown = Ext(0x50);
constexpr KeyCode kRight = Ext(0x4D);
constexpr KeyCode kLeft = Ext(0x4B);
constexpr KeyCode kHome = Ext(0x47);
constexpr KeyCode kEnd = Ext(0x4F);
constexpr KeyCode kCtrlLeft = Ext(0x73);
constexpr KeyCode kCtrlRight = Ext(0x74);
constexpr KeyCode kCtrlEnd = Ext(0x75);
constexpr KeyCode kCtrlPageDown = Ext(0x76);
constexpr KeyCode kCtrlHome = Ext(0x77);

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<KeyCode> TakeKeys(KeyDecoder& decoder) {
  std::vector<KeyCode> keys;
  while (const std::optional<KeyCode> key = NextKey(decoder))
    keys.push_back(*key);
  return keys;
}

// Feeds the pieces one after another, taking the keys out after each; no time passes.
std::vector<KeyCode> KeysOf(KeyDecoder& decoder, const std::vector<std::string_view>& pieces) {
  std::vector<KeyCode> keys;
  for (const std::string_view piece : pieces) {
    FeedBytes(decoder, AsBytes(piece));
    const std::vector<KeyCode> more = TakeKeys(decoder);
    keys.insert(keys.end(), more.begin(), more.end());
  }
  return keys;
}

struct Case {
  std::string_view bytes;
  std::vector<KeyCode> keys;
  bool utf8 = true;
};

// Octal escapes stand where a hex escape would run into the letter after it.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Cursor keys, normal and application mode.
      {"\x1b[A", {kUp}},
      {"\x1b[B", {kDown}},
      {"\x1b[C", {kRight}},
      {"\x1b[D", {kLeft}},
      {"\x1bOA", {kUp}},
      {"\x1bOB", {kDown}},
      {"\x1bOC", {kRight}},
      {"\x1bOD", {kLeft}},
      // Home and End in every form.
      {"\x1b[H", {kHome}},
      {"\x1bOH", {kHome}},
      {"\x1b[1~", {kHome}},
      {"\x1b[7~", {kHome}},
      {"\x1b[F", {kEnd}},
      {"\x1bOF", {kEnd}},
      {"\x1b[4~", {kEnd}},
      {"\x1b[8~", {kEnd}},
      {"\x1b[2~", {Ext(0x52)}},
      {"\x1b[3~", {Ext(0x53)}},
      {"\x1b[5~", {Ext(0x49)}},
      {"\x1b[6~", {Ext(0x51)}},
      // Function keys.
      {"\x1bOP", {Ext(0x3B)}},
      {"\x1bOQ", {Ext(0x3C)}},
      {"\x1bOR", {Ext(0x3D)}},
      {"\x1bOS", {Ext(0x3E)}},
      {"\x1b[11~", {Ext(0x3B)}},
      {"\x1b[12~", {Ext(0x3C)}},
      {"\x1b[13~", {Ext(0x3D)}},
      {"\x1b[14~", {Ext(0x3E)}},
      {"\x1b[[A", {Ext(0x3B)}},
      {"\x1b[[B", {Ext(0x3C)}},
      {"\x1b[[C", {Ext(0x3D)}},
      {"\x1b[[D", {Ext(0x3E)}},
      {"\x1b[[E", {Ext(0x3F)}},
      {"\x1b[15~", {Ext(0x3F)}},
      {"\x1b[17~", {Ext(0x40)}},
      {"\x1b[18~", {Ext(0x41)}},
      {"\x1b[19~", {Ext(0x42)}},
      {"\x1b[20~", {Ext(0x43)}},
      {"\x1b[21~", {Ext(0x44)}},
      {"\x1b[23~", {Ext(0x85)}},
      {"\x1b[24~", {Ext(0x86)}},
      // Ctrl: the modifier forms and the rxvt forms.
      {"\x1b[1;5D", {kCtrlLeft}},
      {"\x1b[1;5C", {kCtrlRight}},
      {"\x1b[1;5H", {kCtrlHome}},
      {"\x1b[1;5F", {kCtrlEnd}},
      {"\x1b[1;5~", {kCtrlHome}},
      {"\x1b[8;5~", {kCtrlEnd}},
      {"\x1b[6;5~", {kCtrlPageDown}},
      {"\x1bOd", {kCtrlLeft}},
      {"\x1bOc", {kCtrlRight}},
      {"\x1b[7^", {kCtrlHome}},
      {"\x1b[8^", {kCtrlEnd}},
      {"\x1b[6^", {kCtrlPageDown}},
      // Shift leaves a cursor or editing key as it is; Ctrl without a Ctrl key and other
      // modifiers give the unknown key.
      {"\x1b[1;2A", {kUp}},
      {"\x1b[1;2F", {kEnd}},
      {"\x1b[1;2~", {kHome}},
      {"\x1b[2;2~", {Ext(0x52)}},
      {"\x1b[3;2~", {Ext(0x53)}},
      // Shift with a function key has scan codes of its own: 54h..5Dh, 87h, 88h.
      {"\x1b[1;2P", {Ext(0x54)}},
      {"\x1b[1;2Q", {Ext(0x55)}},
      {"\x1b[1;2R", {Ext(0x56)}},
      {"\x1b[1;2S", {Ext(0x57)}},
      {"\x1b[11;2~", {Ext(0x54)}},
      {"\x1b[14;2~", {Ext(0x57)}},
      {"\x1b[15;2~", {Ext(0x58)}},
      {"\x1b[17;2~", {Ext(0x59)}},
      {"\x1b[18;2~", {Ext(0x5A)}},
      {"\x1b[19;2~", {Ext(0x5B)}},
      {"\x1b[20;2~", {Ext(0x5C)}},
      {"\x1b[21;2~", {Ext(0x5D)}},
      {"\x1b[23;2~", {Ext(0x87)}},
      {"\x1b[24;2~", {Ext(0x88)}},
      {"\x1b[1;5A", {kUnknown}},
      {"\x1b[5;5~", {kUnknown}},
      {"\x1b[15;5~", {kUnknown}},
      {"\x1b[1;3D", {kUnknown}},
      {"\x1b[1;6C", {kUnknown}},
      {"\x1b[Z", {Ext(0x0F)}},
      // Single bytes.
      {"a", {Char('a')}},
      {"\x7f", {kBackspace}},
      {"\x08", {kBackspace}},
      {"\r", {kEnter}},
      {"\t", {kTab}},
      {"\x03", {Char(0x03)}},
      {"\0"sv, {Ext(0x03)}},
      {"\n", {Char(0x0A)}},
      {"\x01", {Char(0x01)}},
      {"\x1a", {Char(0x1A)}},
      {"ab\x1b[Dc", {Char('a'), Char('b'), kLeft, Char('c')}},
      // Esc with something after it.
      {"\x1b\x1b[A", {kEsc, kUp}},
      {"\x1b\x1b\x1b[B", {kEsc, kEsc, kDown}},
      {"\033a", {kUnknown}},
      {"\033ab", {kUnknown, Char('b')}},
      {"\x1b\xc3\xb1x", {kUnknown, Char('x')}},
      {"\x1b\x01", {kUnknown}},
      {"\x1b\r", {kUnknown}},
      {"\x1b\x7f", {kUnknown}},
      // Sequences without a key are consumed whole.
      {"\x1b[99~x", {kUnknown, Char('x')}},
      {"\x1b[?1;2c", {kUnknown}},
      {"\x1b[24;80R", {kUnknown}},
      {"\x1b[1;5;3D", {kUnknown}},
      {"\x1b[1:5D", {kUnknown}},
      {"\x1b[1 q", {kUnknown}},
      {"\x1bOx", {kUnknown}},
      {"\x1b[[Z", {kUnknown}},
      // A byte that cannot continue a sequence ends it and is decoded afresh.
      {"\x1b[1\x1bOA", {kUnknown, kUp}},
      {"\x1b[1;\r", {kUnknown, kEnter}},
      {"\x1bO\x1b[B", {kUnknown, kDown}},
      {"\x1b[[\r", {kUnknown, kEnter}},
      // Typed characters become their code page bytes.
      {"\xc3\xb1", {Char(0xA4)}},
      {"\xc3\x91", {Char(0xA5)}},
      {"\xc3\x87", {Char(0x80)}},
      {"\xce\xb1", {Char(0xE0)}},
      {"\xe2\x96\x91", {Char(0xB0)}},
      {"\xc2\xa0", {Char(0xFF)}},
      {"\303\261a\303\251", {Char(0xA4), Char('a'), Char(0x82)}},
      // Characters the code page lacks, and the glyph of a control byte.
      {"\xe2\x82\xac", {kUnknown}},
      {"\xf0\x9f\x98\x80", {kUnknown}},
      {"\xe2\x98\xba", {kUnknown}},
      // Invalid UTF-8.
      {"\xff", {kUnknown}},
      {"\200a", {kUnknown, Char('a')}},
      {"\303a", {kUnknown, Char('a')}},
      {"\xc0\x80", {kUnknown, kUnknown}},
      {"\xed\xa0\x80", {kUnknown, kUnknown, kUnknown}},
      {"\xf4\x90\x80\x80", {kUnknown, kUnknown, kUnknown, kUnknown}},
      {"\xe2\x82\x1b[A", {kUnknown, kUp}},
      // Without UTF-8, upper bytes are characters as they stand.
      {"\xa4", {Char(0xA4)}, false},
      {"\xc3\xb1", {Char(0xC3), Char(0xB1)}, false},
      {"\xff", {Char(0xFF)}, false},
      {"\x1b\xa4", {kUnknown}, false},
      {"\x1b[A\xe2", {kUp, Char(0xE2)}, false},
  };
  return cases;
}

std::string Escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b >= 0x21 && b <= 0x7E) {
      text += c;
    } else {
      constexpr std::string_view kDigits = "0123456789abcdef";
      text += "\\x";
      text += kDigits[b >> 4];
      text += kDigits[b & 0xF];
    }
  }
  return text;
}

TEST(KeyDecoderTest, SequencesFedWhole) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(Escaped(c.bytes));
    KeyDecoder decoder;
    decoder.utf8 = c.utf8;
    EXPECT_EQ(KeysOf(decoder, {c.bytes}), c.keys);
    EXPECT_EQ(decoder.count, 0u);
    EXPECT_EQ(TimeUntilDecided(decoder), std::nullopt);
  }
}

TEST(KeyDecoderTest, SequencesFedOneByteAtATime) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(Escaped(c.bytes));
    std::vector<std::string_view> pieces;
    for (std::size_t i = 0; i < c.bytes.size(); ++i)
      pieces.push_back(c.bytes.substr(i, 1));
    KeyDecoder decoder;
    decoder.utf8 = c.utf8;
    EXPECT_EQ(KeysOf(decoder, pieces), c.keys);
    EXPECT_EQ(decoder.count, 0u);
  }
}

TEST(KeyDecoderTest, SequencesSplitAcrossTwoFeeds) {
  for (const Case& c : Cases()) {
    for (std::size_t split = 1; split < c.bytes.size(); ++split) {
      SCOPED_TRACE(Escaped(c.bytes) + " split at " + std::to_string(split));
      KeyDecoder decoder;
      decoder.utf8 = c.utf8;
      EXPECT_EQ(KeysOf(decoder, {c.bytes.substr(0, split), c.bytes.substr(split)}), c.keys);
      EXPECT_EQ(decoder.count, 0u);
    }
  }
}

// Bytes that may still grow into a longer key are decided only once kEscapeWait has passed.
TEST(KeyDecoderTest, UnfinishedKeysAreDecidedAfterTheWait) {
  struct WaitCase {
    std::string_view bytes;
    std::vector<KeyCode> before;  // the keys there at once
    std::vector<KeyCode> after;   // the keys once the wait has passed
  };
  const std::vector<WaitCase> cases = {
      {"\x1b", {}, {kEsc}},         {"a\x1b", {Char('a')}, {kEsc}},   {"\x1b[", {}, {kUnknown}},
      {"\x1b[1;5", {}, {kUnknown}}, {"\x1bO", {}, {kUnknown}},        {"\x1b[[", {}, {kUnknown}},
      {"\xe2\x82", {}, {kUnknown}}, {"\xf0\x9f\x98", {}, {kUnknown}}, {"\x1b\xc3", {}, {kUnknown}},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(Escaped(c.bytes));
    KeyDecoder decoder;
    EXPECT_EQ(KeysOf(decoder, {c.bytes}), c.before);
    TimePassed(decoder, kEscapeWait - 1ms);
    EXPECT_EQ(NextKey(decoder), std::nullopt);
    TimePassed(decoder, 1ms);
    EXPECT_EQ(TakeKeys(decoder), c.after);
    EXPECT_EQ(decoder.count, 0u);
  }
}

TEST(KeyDecoderTest, EachByteStartsTheWaitAgain) {
  KeyDecoder decoder;
  FeedBytes(decoder, AsBytes("\x1b"));
  TimePassed(decoder, 30ms);
  FeedBytes(decoder, AsBytes("["));
  TimePassed(decoder, 30ms);
  EXPECT_EQ(NextKey(decoder), std::nullopt);
  TimePassed(decoder, 10ms);
  EXPECT_EQ(NextKey(decoder), kUnknown);
  // The sequence was decided without its end: what comes later is typed afresh.
  FeedBytes(decoder, AsBytes("A"));
  EXPECT_EQ(NextKey(decoder), Char('A'));
}

TEST(KeyDecoderTest, TimeUntilDecided) {
  KeyDecoder decoder;
  EXPECT_EQ(TimeUntilDecided(decoder), std::nullopt);
  FeedBytes(decoder, AsBytes("a\x1b"));
  // A complete key is there to take first.
  EXPECT_EQ(TimeUntilDecided(decoder), std::nullopt);
  EXPECT_EQ(NextKey(decoder), Char('a'));
  EXPECT_EQ(TimeUntilDecided(decoder), kEscapeWait);
  TimePassed(decoder, 15ms);
  EXPECT_EQ(TimeUntilDecided(decoder), kEscapeWait - 15ms);
  FeedBytes(decoder, AsBytes("["));
  EXPECT_EQ(TimeUntilDecided(decoder), kEscapeWait);
  TimePassed(decoder, 100ms);
  EXPECT_EQ(TimeUntilDecided(decoder), std::chrono::steady_clock::duration::zero());
  EXPECT_EQ(NextKey(decoder), kUnknown);
  EXPECT_EQ(TimeUntilDecided(decoder), std::nullopt);
}

TEST(KeyDecoderTest, ClearDropsPendingBytes) {
  KeyDecoder decoder;
  FeedBytes(decoder, AsBytes("xy\x1b[1;5"));
  ClearDecoder(decoder);
  EXPECT_EQ(decoder.count, 0u);
  EXPECT_EQ(TimeUntilDecided(decoder), std::nullopt);
  EXPECT_EQ(NextKey(decoder), std::nullopt);
  FeedBytes(decoder, AsBytes("D"));
  EXPECT_EQ(TakeKeys(decoder), std::vector<KeyCode>{Char('D')});
}

// Feeds as much as the buffer has room for, takes the keys out, and goes on.
std::vector<KeyCode> KeysFedAsRoomAllows(KeyDecoder& decoder, std::string_view bytes) {
  std::vector<KeyCode> keys;
  while (!bytes.empty()) {
    const std::size_t piece = std::min(Room(decoder), bytes.size());
    const std::vector<KeyCode> more = KeysOf(decoder, {bytes.substr(0, piece)});
    keys.insert(keys.end(), more.begin(), more.end());
    bytes.remove_prefix(piece);
  }
  return keys;
}

TEST(KeyDecoderTest, SequenceLongerThanTheBufferIsOneUnknownKey) {
  const std::string sequence = "\x1b[" + std::string(KeyDecoder{}.pending.size() + 36, '1') + "~";
  const std::string bytes = sequence + "x" + sequence + "\x1b[A";
  const std::vector<KeyCode> expected = {kUnknown, Char('x'), kUnknown, kUp};
  {
    SCOPED_TRACE("as room allows");
    KeyDecoder decoder;
    EXPECT_EQ(KeysFedAsRoomAllows(decoder, bytes), expected);
  }
  {
    SCOPED_TRACE("one byte at a time");
    KeyDecoder decoder;
    std::vector<std::string_view> pieces;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      pieces.push_back(std::string_view(bytes).substr(i, 1));
    EXPECT_EQ(KeysOf(decoder, pieces), expected);
  }
}

TEST(KeyDecoderTest, FullBufferTakesNoMoreBytes) {
  KeyDecoder decoder;
  const std::string typed(decoder.pending.size() + 6, 'a');
  const std::vector<KeyCode> keys = KeysOf(decoder, {typed});
  EXPECT_EQ(keys, std::vector<KeyCode>(decoder.pending.size(), Char('a')));
}

// The terminal's answers to the queries sent at the take-over, among typed keys: taken out in
// whatever pieces they come, never keys; the device attributes end them.
TEST(KeyDecoderTest, AnswersAreTakenOutOfTheKeys) {
  struct AnswerCase {
    const char* name;
    std::string_view bytes;
    std::vector<KeyCode> keys;
    std::optional<int> style;
    bool complete;
  };
  const std::vector<AnswerCase> cases = {
      {"style and attributes", "\x1bP1$r2 q\x1b\\\x1b[?64;1;2c", {}, 2, true},
      {"keys before, between and after",
       "ab\x1bP1$r4 q\x1b\\c\x1b[?1;2cd\x1b[A",
       {Char('a'), Char('b'), Char('c'), Char('d'), kUp},
       4,
       true},
      {"the validity digit either way round", "\x1bP0$r1 q\x1b\\\x1b[?6c", {}, 1, true},
      {"a request the terminal did not take", "\x1bP0$r\x1b\\\x1b[?62c", {}, std::nullopt, true},
      {"attributes only", "x\x1b[?62;22c", {Char('x')}, std::nullopt, true},
      {"no answer yet", "x\x1b[B", {Char('x'), kDown}, std::nullopt, false},
      // Only an answer's own shape is one: Alt+P and typed keys stay keys.
      {"Alt+P, then keys",
       "\x1bPEIGHTEEN\r",
       {kUnknown, Char('E'), Char('I'), Char('G'), Char('H'), Char('T'), Char('E'), Char('E'),
        Char('N'), kEnter},
       std::nullopt,
       false},
      {"Alt+P, a digit and a key",
       "\x1bP1a",
       {kUnknown, Char('1'), Char('a')},
       std::nullopt,
       false},
      {"Alt+P, then keys like an answer's but for one",
       "\x1bP1$x",
       {kUnknown, Char('1'), Char('$'), Char('x')},
       std::nullopt,
       false},
      // Another sequence with a private parameter is no answer: an unknown key.
      {"not the attributes", "\x1b[?25h", {kUnknown}, std::nullopt, false},
  };
  for (const AnswerCase& c : cases) {
    for (const bool oneByOne : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (oneByOne ? ", one byte at a time" : ""));
      KeyDecoder decoder;
      decoder.answers.expected = true;
      std::vector<std::string_view> pieces{c.bytes};
      if (oneByOne) {
        pieces.clear();
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
          pieces.push_back(c.bytes.substr(i, 1));
      }
      EXPECT_EQ(KeysOf(decoder, pieces), c.keys);
      EXPECT_EQ(decoder.answers.cursorStyle, c.style);
      EXPECT_EQ(decoder.answers.complete, c.complete);
      EXPECT_EQ(decoder.answers.expected, !c.complete);
      EXPECT_EQ(decoder.count, 0u);
    }
  }
}

// Over a slow link an answer comes in pieces: while answers are expected its first bytes wait
// for the rest however long it takes, and nothing of it becomes a key; a key typed after it is
// a key.
TEST(KeyDecoderTest, AnAnswerSplitByAnyGapIsPutBackTogether) {
  const std::string_view answers = "\x1bP1$r4 q\x1b\\\x1b[?62;22c";
  // Inside the style's answer (after ESC, ESC P, ESC P 1, ...), then inside the attributes'.
  const std::size_t splits[] = {1, 2, 3, 5, 8, 11, 12, 13, 16};
  for (const std::size_t at : splits) {
    for (const auto gap : {100ms, 1000ms}) {
      SCOPED_TRACE(Escaped(answers.substr(0, at)) + " then, " + std::to_string(gap.count()) +
                   " ms later, the rest");
      KeyDecoder decoder;
      decoder.answers.expected = true;
      EXPECT_EQ(KeysOf(decoder, {answers.substr(0, at)}), std::vector<KeyCode>{});
      EXPECT_EQ(TimeUntilDecided(decoder), std::nullopt);
      TimePassed(decoder, gap);
      EXPECT_EQ(NextKey(decoder), std::nullopt);
      EXPECT_EQ(KeysOf(decoder, {answers.substr(at), "z"}), std::vector<KeyCode>{Char('z')});
      EXPECT_EQ(decoder.answers.cursorStyle, 4);
      EXPECT_TRUE(decoder.answers.complete);
    }
  }
}

// Once the terminal has had its time (the answers are given up), an answer cut short is
// dropped, and a lone Esc that waited for what might follow is the Esc key, after the wait a
// key has.
TEST(KeyDecoderTest, GivingUpTheAnswersDropsOneCutShort) {
  struct GiveUpCase {
    std::string_view bytes;
    std::vector<KeyCode> keys;  // once given up and the wait passed
  };
  const GiveUpCase cases[] = {
      {"\x1b[?62;", {}},
      {"\x1bP1$r2", {}},
      {"\x1b", {kEsc}},
      {"\x1b[", {kUnknown}},
  };
  for (const GiveUpCase& c : cases) {
    SCOPED_TRACE(Escaped(c.bytes));
    KeyDecoder decoder;
    decoder.answers.expected = true;
    EXPECT_EQ(KeysOf(decoder, {c.bytes}), std::vector<KeyCode>{});
    TimePassed(decoder, 10s);
    EXPECT_EQ(NextKey(decoder), std::nullopt);
    GiveUpAnswers(decoder);
    EXPECT_FALSE(decoder.answers.expected);
    EXPECT_EQ(TakeKeys(decoder), c.keys);
    EXPECT_EQ(decoder.count, 0u);
    EXPECT_EQ(KeysOf(decoder, {"z"}), std::vector<KeyCode>{Char('z')});
  }
}

// An answer longer than the decoder holds is dropped whole, up to its terminator; the keys
// after it are keys.
TEST(KeyDecoderTest, AnAnswerLongerThanTheBufferIsDropped) {
  const std::string answer =
      "\x1bP1$r" + std::string(KeyDecoder{}.pending.size() + 40, '0') + "4 q\x1b\\a";
  KeyDecoder decoder;
  decoder.answers.expected = true;
  EXPECT_EQ(KeysFedAsRoomAllows(decoder, answer), std::vector<KeyCode>{Char('a')});
  EXPECT_EQ(decoder.answers.cursorStyle, std::nullopt);
}

// An Esc inside such an answer that starts a key instead of ending it is held back until the
// next byte says which; it takes a place in the buffer then, so a read of all the room there
// was loses no byte. Here it is the last byte of one read and the next read fills the buffer.
TEST(KeyDecoderTest, AnEscThatCutsAnOverLongAnswerShortKeepsTheBytesAfterIt) {
  const std::size_t size = KeyDecoder{}.pending.size();
  const std::string answer = "\x1bP1$r" + std::string(2 * size - 6, '0') + "\x1b";
  const std::string bytes = answer + "[A" + std::string(size - 2, 'a');
  std::vector<KeyCode> expected{kUp};
  expected.insert(expected.end(), size - 2, Char('a'));
  KeyDecoder decoder;
  decoder.answers.expected = true;
  EXPECT_EQ(KeysFedAsRoomAllows(decoder, bytes), expected);
}

// Discarding the type-ahead keeps an answer under way, and what has begun of the device
// attributes' answer is told, for a reader elsewhere to start from.
TEST(KeyDecoderTest, ClearingKeepsAnAnswerUnderWay) {
  struct KeepCase {
    std::string_view bytes;
    std::size_t begun;
  };
  const KeepCase cases[] = {
      {"\x1b", 1}, {"\x1b[", 2}, {"\x1b[?", 3}, {"\x1b[?62;", 3}, {"\x1bP1$r", 0}};
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(Escaped(c.bytes));
    KeyDecoder decoder;
    decoder.answers.expected = true;
    FeedBytes(decoder, AsBytes(c.bytes));
    EXPECT_EQ(AttributesBegun(decoder), c.begun);
    ClearDecoder(decoder);
    EXPECT_EQ(decoder.count, c.bytes.size());
  }
  KeyDecoder unexpected;
  FeedBytes(unexpected, AsBytes("\x1b[?62;"));
  EXPECT_EQ(AttributesBegun(unexpected), 0u);
  ClearDecoder(unexpected);
  EXPECT_EQ(unexpected.count, 0u);
}

TEST(KeyDecoderTest, WithoutAQueryTheSameBytesAreKeys) {
  // Alt+P, then the rest typed; the attributes' shape is an unknown key.
  KeyDecoder decoder;
  EXPECT_EQ(KeysOf(decoder, {"\x1bPa\x1b[?6c"}),
            (std::vector<KeyCode>{kUnknown, Char('a'), kUnknown}));
  EXPECT_EQ(decoder.answers.cursorStyle, std::nullopt);
}

}  // namespace
}  // namespace lexdrill
