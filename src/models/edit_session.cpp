#include "models/edit_session.h"

#include <algorithm>
#include <span>

#include "models/key_tables.h"

namespace lexdrill {
namespace {

constexpr std::uint8_t kSpace = 0x20;

bool Echoes(const EditSession& session) {
  return session.echoOn && session.screen != nullptr;
}

void RingBell(EditSession& session) {
  ++session.pendingBells;
}

void BackBy(TextScreen& screen, int times) {
  for (int i = 0; i < times; ++i)
    CursorBack(screen);
}

// A cursor left in PendingWrap behind a row's last cell shows at column 1 of the next row:
// what belongs there is written again (a space past the end) and the cursor steps back onto it.
void LeavePendingWrap(EditSession& session) {
  TextScreen& screen = *session.screen;
  if (!InPendingWrap(screen)) return;
  const LineBuffer& line = session.line;
  PutChar(screen, line.position < line.length ? line.bytes[line.position] : kSpace);
  CursorBack(screen);
}

// Brings the screen image up to date with the least writing: from the first changed position
// to the end of the line, blanks over what the line lost, then back to the edit position.
// `stood` is the position the screen cursor stands on.
void Redraw(EditSession& session, int first, int stood, int oldLength) {
  if (!Echoes(session)) return;
  TextScreen& screen = *session.screen;
  const LineBuffer& line = session.line;
  BackBy(screen, stood - first);
  for (int i = first; i < line.length; ++i)
    PutChar(screen, line.bytes[i]);
  const int lost = oldLength - line.length;
  for (int i = 0; i < lost; ++i)
    PutChar(screen, kSpace);
  BackBy(screen, lost);
  BackBy(screen, line.length - line.position);
  LeavePendingWrap(session);
}

// Puts characters into the line at the edit position as one group: all of them, or, when
// the line would grow past its limit, none (with one bell).
void PutGroup(EditSession& session, std::span<const std::uint8_t> group) {
  LineBuffer& line = session.line;
  const int n = static_cast<int>(group.size());
  const int oldPosition = line.position;
  const int oldLength = line.length;
  std::uint8_t* const at = line.bytes.data() + line.position;
  if (session.insertMode) {
    if (line.length + n > kLineLimit) {
      RingBell(session);
      return;
    }
    std::copy_backward(at, line.bytes.data() + line.length, line.bytes.data() + line.length + n);
    line.length += n;
  } else {
    const int pastEnd = n - (line.length - line.position);
    if (pastEnd > 0) {
      if (line.length + pastEnd > kLineLimit) {
        RingBell(session);
        return;
      }
      line.length += pastEnd;
    }
  }
  std::copy(group.begin(), group.end(), at);
  line.position += n;
  line.bytes[line.length] = 0;
  Redraw(session, oldPosition, oldPosition, oldLength);
}

void JoinGroup(EditSession& session, std::uint8_t character) {
  if (session.group.count == kTypeAheadLimit) PutTypeAhead(session);
  session.group.bytes[session.group.count++] = character;
}

void MoveTo(EditSession& session, int position) {
  const int oldPosition = session.line.position;
  session.line.position = position;
  Redraw(session, oldPosition, oldPosition, session.line.length);
}

// Shortens the line to `length`, blanking what it loses; the edit position was at most that.
void CutAt(EditSession& session, int length, int first, int stood) {
  LineBuffer& line = session.line;
  const int oldLength = line.length;
  std::fill(line.bytes.begin() + length, line.bytes.begin() + oldLength, 0);
  line.length = length;
  Redraw(session, first, stood, oldLength);
}

void RemoveAt(EditSession& session, int index, int stood) {
  LineBuffer& line = session.line;
  std::copy(line.bytes.begin() + index + 1, line.bytes.begin() + line.length,
            line.bytes.begin() + index);
  CutAt(session, line.length - 1, index, stood);
}

void StepLeft(EditSession& session) {
  --session.line.position;
  if (Echoes(session)) CursorBack(*session.screen);
}

// Writing the byte at P again moves the screen cursor past it.
void StepRight(EditSession& session) {
  LineBuffer& line = session.line;
  if (Echoes(session)) PutChar(*session.screen, line.bytes[line.position]);
  ++line.position;
  if (Echoes(session)) LeavePendingWrap(session);
}

bool IsWordCharacter(std::uint8_t byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9');
}

void WordLeft(EditSession& session) {
  const LineBuffer& line = session.line;
  while (line.position > 0 && !IsWordCharacter(line.bytes[line.position - 1]))
    StepLeft(session);
  while (line.position > 0 && IsWordCharacter(line.bytes[line.position - 1]))
    StepLeft(session);
}

void WordRight(EditSession& session) {
  const LineBuffer& line = session.line;
  while (line.position < line.length && IsWordCharacter(line.bytes[line.position])) {
    StepRight(session);
  }
  while (line.position < line.length && !IsWordCharacter(line.bytes[line.position])) {
    StepRight(session);
  }
}

void DeleteLeft(EditSession& session) {
  LineBuffer& line = session.line;
  if (line.position > 0) {
    const int stood = line.position--;
    RemoveAt(session, line.position, stood);
  } else if (line.length > 0) {
    RemoveAt(session, 0, 0);
  }
}

void Tab(EditSession& session) {
  static constexpr std::array<std::uint8_t, 8> kSpaces{kSpace, kSpace, kSpace, kSpace,
                                                       kSpace, kSpace, kSpace, kSpace};
  const int count = 8 - session.line.position % 8;
  PutGroup(session, std::span(kSpaces).first(static_cast<std::size_t>(count)));
}

// With output on the console the move to the end rewrites the same cells; either way the
// cursor is left where Enter was pressed. A line whose end reaches the last cell of the window
// scrolls it on the way, and the noted cell moves up with the text.
void Finish(EditSession& session) {
  session.done = true;
  if (!Echoes(session) || !session.outputOnConsole) return;
  TextScreen& screen = *session.screen;
  const int row = screen.cursorRow;
  const int column = screen.cursorColumn;
  const std::uint32_t scrolls = screen.scrollCount;
  MoveTo(session, session.line.length);
  MoveCursorTo(screen, row - static_cast<int>(screen.scrollCount - scrolls), column);
}

KeyOutcome Act(EditSession& session, EditAction action) {
  LineBuffer& line = session.line;
  switch (action) {
    case EditAction::WordLeft:
      WordLeft(session);
      break;
    case EditAction::Break:
      session.done = true;
      MoveTo(session, line.length);
      return KeyOutcome::Break;
    case EditAction::EraseToEnd:
      CutAt(session, line.position, line.position, line.position);
      break;
    case EditAction::WordRight:
      WordRight(session);
      break;
    case EditAction::Nothing:
      break;
    case EditAction::Home:
      MoveTo(session, 0);
      break;
    case EditAction::Finish:
      Finish(session);
      return KeyOutcome::Finished;
    case EditAction::End:
      MoveTo(session, line.length);
      break;
    case EditAction::EraseLine: {
      const int stood = line.position;
      line.position = 0;
      CutAt(session, 0, 0, stood);
      break;
    }
    case EditAction::Right:
      // At the end of the line Right types a space, which may be refused like any character.
      if (line.position < line.length) {
        StepRight(session);
      } else {
        JoinGroup(session, kSpace);
      }
      break;
    case EditAction::Left:
      if (line.position > 0) StepLeft(session);
      break;
    case EditAction::DeleteLeft:
      DeleteLeft(session);
      break;
    case EditAction::Tab:
      Tab(session);
      break;
    case EditAction::ToggleInsert:
      session.insertMode = !session.insertMode;
      break;
    case EditAction::ToggleKeyLine:
      // The key line is switched even when the line itself is not shown.
      if (session.screen != nullptr) ToggleKeyLine(*session.screen);
      break;
    case EditAction::DeleteHere:
      if (line.position < line.length) RemoveAt(session, line.position, line.position);
      break;
  }
  return KeyOutcome::Continue;
}

}  // namespace

void BeginLine(EditSession& session, TextScreen& screen, bool echoOn, bool outputOnConsole) {
  session = EditSession{};
  session.screen = &screen;
  session.echoOn = echoOn;
  session.outputOnConsole = outputOnConsole;
  if (!echoOn) return;
  LeavePendingWrap(session);
  HideCursor(screen);
}

KeyOutcome HandleKey(EditSession& session, KeyCode key) {
  const EditKey taken = TranslateKey(key);
  if (taken.plain) {
    JoinGroup(session, taken.character);
    return KeyOutcome::Continue;
  }
  PutTypeAhead(session);
  const EditCode code = taken.code;
  if (const int functionKey = FunctionKeyOf(code); functionKey != 0) {
    // A function key with a text types it; one without does nothing.
    for (const char c : kFunctionKeyTexts[static_cast<std::size_t>(functionKey - 1)])
      JoinGroup(session, static_cast<std::uint8_t>(c));
    return KeyOutcome::Continue;
  }
  const std::optional<EditActionEntry> entry = FindEditAction(code);
  if (!entry) {
    RingBell(session);  // the codes without an action
    return KeyOutcome::Continue;
  }
  if (entry->endsInsert) session.insertMode = false;
  return Act(session, entry->action);
}

void PutTypeAhead(EditSession& session) {
  TypeAheadGroup& group = session.group;
  if (group.count == 0) return;
  const int count = group.count;
  group.count = 0;
  PutGroup(session, std::span(group.bytes).first(static_cast<std::size_t>(count)));
}

CursorShape WaitingCursor(const EditSession& session) {
  return session.insertMode ? CursorShape::Insert : CursorShape::Overwrite;
}

}  // namespace lexdrill
