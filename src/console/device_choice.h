// Whether standard output and standard input are the console: decided once at start-up and
// read everywhere after.
#pragma once

namespace lexdrill {

// Standard output (handle 1), then standard input (handle 0): each is the console exactly when
// it is a terminal; a file, a pipe, /dev/null and every other device count as redirected.
void ChooseDevices();

bool OutputRedirected();
bool InputRedirected();

}  // namespace lexdrill
