// A use against the direction: the number reading's layer calling the console. Linked with the
// items layer and what it names, it must not link.
#include "console/console_ops.h"

int main() {
  lexdrill::ClearScreen();
}
