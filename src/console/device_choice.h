// Whether standard output and standard input are the console: decided once at start-up and
// read everywhere after.
#pragma once

namespace lexdrill {

// Standard output (handle 1), then standard input (handle 0): each is the console exactly when
// it is a terminal; a file, a pipe, /dev/null and every other device count as redirected. A
// terminal that takes lines only (linesOnly: one that cannot place the cursor) counts as
// redirected too: it is written as a stream, and read as one in its own line mode.
void ChooseDevices(bool linesOnly = false);

bool OutputRedirected();
bool InputRedirected();

// Standard input is a terminal that takes lines only: the terminal edits and echoes each line
// itself, Enter comes as LF, and Ctrl+C as an interrupt.
bool InputTypedLines();
// Standard output is a terminal that takes lines only: what the terminal echoes shows there.
bool OutputOnLineTerminal();

}  // namespace lexdrill
