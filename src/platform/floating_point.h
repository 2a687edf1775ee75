// The floating-point unit for the drill's arithmetic: 64-bit significand, rounding to
// nearest, invalid operation, division by zero and overflow as faults, the others masked.
#pragma once

#include <cstdint>

namespace lexdrill::platform {

// The x87 control word of those settings.
inline constexpr std::uint16_t kArithmeticControlWord = 0x1332;

// Sets the control word; false when the machine has no 64-bit-significand arithmetic.
bool InstallFloatingPoint();

// Clears pending faults and sets the control word again.
void ResetFloatingPoint();

// Back to the operating system's default settings (all faults masked).
void ShutDownFloatingPoint();

enum class ArithmeticFault : int {
  None = 0,
  InvalidOperation,
  DivisionByZero,
  Overflow,
  IntegerDivision,
  IntegerOverflow,
};

// Takes over the arithmetic fault signal. Registers its undo.
void InstallFaultHandler();

// Runs body(context). A fault inside it ends body at once; the fault is returned. The body
// must hold no object with a destructor in the frames a fault can cut short.
ArithmeticFault RunCatchingFaults(void (*body)(void*), void* context);

}  // namespace lexdrill::platform
