#include "console/line_editor.h"

#include "console/device_choice.h"
#include "console/direct_output.h"
#include "console/keyboard.h"
#include "console/screen_host.h"
#include "console/stream_output.h"
#include "core/errors.h"
#include "platform/byte_io.h"

namespace lexdrill {
namespace {

LineEditor editor;

void SoundSessionBells(EditSession& session) {
  for (; session.pendingBells > 0; --session.pendingBells)
    SoundBell();
}

// The next key: from redirected input each byte is a key with that character code (a NUL
// byte must not read as Ctrl+Break); from the keyboard what the terminal sent, with the
// cursor shown while the editor waits.
KeyCode NextKeyFor(LineEditor& device) {
  EditSession& session = device.session;
  if (InputRedirected()) {
    // The cursor shows only while the read really waits, and only where the line is shown.
    const WaitingCursorOn cursor{session.screen, WaitingCursor(session)};
    const std::optional<std::uint8_t> byte =
        ReadStreamByte(device.stream, session.echoOn ? &cursor : nullptr);
    if (!byte) RaiseError(error::kInputPastEnd);
    // A terminal in its own line mode ends a line with LF (it turned Enter's CR into it).
    if (*byte == '\n' && InputTypedLines()) return KeyCode{'\r', 0};
    return *byte == 0 ? kNulKey : KeyCode{*byte, 0};
  }
  ShowCursor(*session.screen, WaitingCursor(session));
  const std::optional<KeyCode> key = ReadKey();
  HideCursor(*session.screen);
  if (!key) RaiseError(error::kInputPastEnd);  // the terminal hung up
  return *key;
}

}  // namespace

LineEditor& Editor() {
  return editor;
}

void SetUpLineEditor() {
  editor = LineEditor{};
  editor.stream.neverWaits = platform::IsRegularFile(editor.stream.fd);
  editor.stream.interruptIsBreak = InputTypedLines();
}

std::string_view LineEditor::EditLine() {
  BeginLine(session, Screen(), !(InputRedirected() && OutputRedirected()), !OutputRedirected());
  for (;;) {
    // With nothing more typed ahead, what was gathered goes into the line in one redraw.
    if (!InputRedirected() && !KeyWaiting()) PutTypeAhead(session);
    SoundSessionBells(session);
    const KeyOutcome outcome = HandleKey(session, NextKeyFor(*this));
    SoundSessionBells(session);
    if (outcome == KeyOutcome::Finished) break;
    if (outcome == KeyOutcome::Break) {
      if (FrameOwed()) PresentFrame();
      BreakProgram();
    }
  }
  // With output redirected the finished line goes to standard output once, whole; a terminal
  // that takes lines has shown it already, as it was typed there.
  if (InputTypedLines() && OutputOnLineTerminal()) {
    NoteEchoedLine(Stream());
  } else if (OutputRedirected()) {
    Stream().PutRun(session.line.View());
  }
  return session.line.View();
}

}  // namespace lexdrill
