// The line editor's key tables: control characters, keys without a character, and what each
// edit code does.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "models/key_code.h"

namespace lexdrill {

// The one-byte code a key becomes when it is not a plain character for the line.
using EditCode = std::uint8_t;

// What a key becomes before it is handled: a plain character for the line, or an edit code.
struct EditKey {
  bool plain = false;
  std::uint8_t value = 0;  // the character, or the EditCode
};

// Ctrl+Break, Ctrl+C; the code every unknown extended key gets.
inline constexpr EditCode kEditBreak = 0x03;
inline constexpr EditCode kEditUnknown = 0x80;

// What an edit code does.
enum class EditAction : std::uint8_t {
  WordLeft,
  Break,
  EraseToEnd,
  WordRight,
  Nothing,
  Home,
  Finish,
  End,
  EraseLine,
  Right,
  Left,
  DeleteLeft,
  Tab,
  ToggleInsert,
  ToggleKeyLine,
  DeleteHere,
};

struct EditActionEntry {
  EditCode code = 0;
  EditAction action = EditAction::Nothing;
  bool endsInsert = false;  // insert mode goes off before the action
};

// The first eleven entries switch insert mode off before they act.
inline constexpr std::array<EditActionEntry, 16> kEditActionTable{{
    {0x02, EditAction::WordLeft, true},
    {0x03, EditAction::Break, true},
    {0x05, EditAction::EraseToEnd, true},
    {0x06, EditAction::WordRight, true},
    {0x0A, EditAction::Nothing, true},
    {0x0B, EditAction::Home, true},
    {0x0D, EditAction::Finish, true},
    {0x0E, EditAction::End, true},
    {0x15, EditAction::EraseLine, true},
    {0x1C, EditAction::Right, true},
    {0x1D, EditAction::Left, true},
    {0x08, EditAction::DeleteLeft, false},
    {0x09, EditAction::Tab, false},
    {0x12, EditAction::ToggleInsert, false},
    {0x14, EditAction::ToggleKeyLine, false},
    {0x7F, EditAction::DeleteHere, false},
}};

// Function keys 1 to 12 come as edit codes 20h..2Bh.
inline constexpr EditCode kEditFirstFunctionKey = 0x20;
inline constexpr EditCode kEditLastFunctionKey = 0x2B;

// The texts of function keys 1 to 12, shared by the key line (which shows each after the key's
// number) and the line editor (a key with a text types it). All of them are empty: the key
// line shows the numbers alone, and every function key does nothing.
using FunctionKeyTexts = std::array<std::string_view, 12>;
inline constexpr FunctionKeyTexts kFunctionKeyTexts{};

// The entry for an edit code; nothing for the codes without an action (function keys and
// the codes that sound the bell).
std::optional<EditActionEntry> FindEditAction(EditCode code);

// A key by the keyboard's tables: character 0 with scan 0 is Break; character 0 with any
// other scan code goes through the extended-key table; characters below 20h through the
// control-character table; every other character is plain. Character 0 with scan 3 is the NUL
// byte of redirected input (and Ctrl+2): it is taken as control character 00h, not as Break.
EditKey TranslateKey(KeyCode key);

}  // namespace lexdrill
