// The devices behind the console operations, chosen once at start-up.
#pragma once

#include "console/input_device.h"
#include "console/output_device.h"
#include "console/stream_output.h"
#include "console/text_screen.h"

namespace lexdrill {

// Standard output (handle 1), then standard input (handle 0): each is the console exactly when
// it is a terminal; a file, a pipe, /dev/null and every other device count as redirected.
// The stream and the line editor start afresh.
void ChooseDevices();

bool OutputRedirected();
bool InputRedirected();

// The text screen, whatever the redirection (ClearScreen and the editor's echo act on it).
TextScreen& Screen();
// Standard output as a stream.
StreamOutput& Stream();
// Where printing goes: the stream while output is redirected, else the screen.
OutputDevice& Output();
// Where lines are read: the line editor.
InputDevice& LineInput();

}  // namespace lexdrill
