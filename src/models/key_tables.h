// The line editor's key tables: control characters, keys without a character, and what each
// edit code does.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "models/key_code.h"

namespace lexdrill {

// The one-byte code a key becomes when it is not a plain character for the line. Most are the
// control character the key stands for (the extended-key table has Home as Ctrl+K); Break, the
// control character 00h, the function keys and every key the tables do not know have codes of
// their own.
enum class EditCode : std::uint8_t {
  CtrlB = 0x02,
  Break = 0x03,  // Ctrl+C
  CtrlE = 0x05,
  CtrlF = 0x06,
  CtrlG = 0x07,
  CtrlH = 0x08,
  CtrlI = 0x09,
  CtrlJ = 0x0A,
  CtrlK = 0x0B,
  CtrlL = 0x0C,
  CtrlM = 0x0D,
  CtrlN = 0x0E,
  Nul = 0x10,  // the control character 00h
  CtrlR = 0x12,
  CtrlT = 0x14,
  CtrlU = 0x15,
  CtrlZ = 0x1A,
  CtrlBackslash = 0x1C,
  CtrlRightBracket = 0x1D,
  CtrlCaret = 0x1E,
  CtrlUnderscore = 0x1F,
  F1 = 0x20,  // function keys 1 to 12 are 20h..2Bh
  F12 = 0x2B,
  Delete = 0x7F,   // the Del key (a typed 7Fh is a plain character)
  Unknown = 0x80,  // every extended key the tables do not know
};

// What a key becomes before it is handled: a plain character for the line, or an edit code.
struct EditKey {
  bool plain = false;
  std::uint8_t character = 0;  // a plain key's character
  EditCode code{};             // the other keys' code
  bool operator==(const EditKey&) const = default;
};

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
  EditCode code{};
  EditAction action = EditAction::Nothing;
  bool endsInsert = false;  // insert mode goes off before the action
};

// The first eleven entries switch insert mode off before they act.
inline constexpr std::array<EditActionEntry, 16> kEditActionTable{{
    {EditCode::CtrlB, EditAction::WordLeft, true},
    {EditCode::Break, EditAction::Break, true},
    {EditCode::CtrlE, EditAction::EraseToEnd, true},
    {EditCode::CtrlF, EditAction::WordRight, true},
    {EditCode::CtrlJ, EditAction::Nothing, true},
    {EditCode::CtrlK, EditAction::Home, true},
    {EditCode::CtrlM, EditAction::Finish, true},
    {EditCode::CtrlN, EditAction::End, true},
    {EditCode::CtrlU, EditAction::EraseLine, true},
    {EditCode::CtrlBackslash, EditAction::Right, true},
    {EditCode::CtrlRightBracket, EditAction::Left, true},
    {EditCode::CtrlH, EditAction::DeleteLeft, false},
    {EditCode::CtrlI, EditAction::Tab, false},
    {EditCode::CtrlR, EditAction::ToggleInsert, false},
    {EditCode::CtrlT, EditAction::ToggleKeyLine, false},
    {EditCode::Delete, EditAction::DeleteHere, false},
}};

// Function key n (1 to 12) from its edit code; 0 for every other code.
constexpr int FunctionKeyOf(EditCode code) {
  const int n = static_cast<int>(code) - static_cast<int>(EditCode::F1) + 1;
  return n >= 1 && code <= EditCode::F12 ? n : 0;
}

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
