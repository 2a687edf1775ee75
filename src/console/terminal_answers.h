// The terminal's answers to the take-over's queries (its cursor style, then its device
// attributes, which end them): owed from the moment the queries go out until the device
// attributes come, at most kAnswersOwed; a terminal that has said nothing by then is taken never
// to answer. Whatever ends the run while they are owed waits for them first, so that a late
// answer reaches neither the editor nor the shell: the end of the run (the keyboard's
// AwaitTerminalAnswers), and the hand-back of a signal that ends or stops the run, which keeps
// what it read for the keyboard in case the run goes on.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace lexdrill {

inline constexpr std::chrono::seconds kAnswersOwed{2};

// Start-up: nothing asked, nothing owed, nothing read by a handler.
void SetUpTerminalAnswers();

// The queries go out now; the answers come on keyboardFd, the keyboard's terminal.
void TerminalAsked(int keyboardFd);

// The device attributes came: nothing more is owed.
void TerminalAnswered();

// How much longer the terminal owes the answers; zero when it does not (never asked, answered,
// a handler read them, or their time is over).
std::chrono::nanoseconds AnswersOwedFor();

// Whether the keyboard is to take the answers out of what it reads: while the terminal owes
// them, and while a handler's read holds them.
bool TerminalAnswersExpected();

// How many bytes of the device attributes' introducer the keyboard holds unfinished
// (AttributesBegun): a handler's read goes on from there.
void NoteAttributesBegun(std::size_t bytes);

// From a signal handler that hands the terminal back, in its foreground: while the answers are
// owed, waits for the device attributes' answer on the keyboard's terminal, at most until their
// time is over, reading whatever comes; the bytes read are kept for the keyboard.
// Async-signal-safe.
void AwaitTerminalAnswersFromSignal();

// The cursor style the terminal said in what the last handler's wait read; none when it did
// not say there. Async-signal-safe.
std::optional<int> CursorStyleReadFromSignal();

// The bytes a handler read, in the order read: as many as buffer takes, taken, and whether the
// device attributes' answer was among what the handlers read (said once).
struct ReadFromSignal {
  std::size_t count = 0;
  bool answers = false;
};
ReadFromSignal TakeBytesReadFromSignal(std::span<std::uint8_t> buffer);

}  // namespace lexdrill
