// Keys from the keyboard terminal: bytes read as they come, decoded into keys.
#pragma once

#include <optional>

#include "models/key_code.h"

namespace lexdrill {

// Start-up: the terminal keys are read from (-1: none), and whether it sends UTF-8. Nothing
// read before is kept.
void SetUpKeyboard(int fd, bool utf8);

// Waits for the next key; the screen is brought up to date before any wait. Nothing when the
// terminal is gone (hung up).
std::optional<KeyCode> ReadKey();

// Whether a key can be read now without waiting: one already read from the terminal (type-ahead
// and pasted text come in with the read that takes every byte waiting).
bool KeyWaiting();

// Drops every key typed ahead; what the terminal still owes to the take-over's queries is kept
// (console/terminal_answers.h).
void DiscardTypeAhead();

// At the end: what the terminal still owes to the take-over's queries is waited for, for as
// long as it is owed, so that a late answer reaches neither the editor nor the shell. The keys
// read meanwhile are dropped with the rest of the run.
void AwaitTerminalAnswers();

}  // namespace lexdrill
