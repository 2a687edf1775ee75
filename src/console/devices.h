// The devices the console operations write through and read from, as the device choice says.
#pragma once

#include "models/input_device.h"
#include "models/output_device.h"

namespace lexdrill {

// Start-up, once the devices are chosen: the stream and the line editor start afresh, the
// stream with the screen's line width.
void SetUpDevices();

// Where printing goes: the stream while output is redirected, else the screen.
OutputDevice& Output();
// Where lines are read: the line editor.
InputDevice& LineInput();

}  // namespace lexdrill
