// The line editor as the input device: keys from the keyboard, or the bytes of redirected
// standard input, handled by an edit session (models/edit_session.h) until Enter.
#pragma once

#include <string_view>

#include "console/stream_input.h"
#include "models/edit_session.h"
#include "models/input_device.h"

namespace lexdrill {

struct LineEditor final : InputDevice {
  EditSession session;
  StreamInput stream;

  std::string_view EditLine() override;
};

// The program's one line editor: owned here, set up afresh at start-up.
LineEditor& Editor();
void SetUpLineEditor();

}  // namespace lexdrill
