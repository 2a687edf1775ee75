// lexdrill: a console vocabulary drill.
#include "program/startup.h"

extern char** environ;

int main() {
  lexdrill::StartUp(environ);
}
