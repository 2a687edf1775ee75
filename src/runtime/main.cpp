// lexdrill: a console vocabulary drill.
#include "runtime/startup.h"

extern char** environ;

int main() {
  lexdrill::StartUp(environ);
}
