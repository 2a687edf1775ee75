#include "core/single.h"

#include <bit>

#include "core/errors.h"
#include "extended/extended_operations.h"
#include "extended/soft_extended.h"
#include "extended/x87_unit.h"

namespace lexdrill {
namespace {

// A fault reported by an operation becomes its run-time error, the most serious first, as the
// unit itself ranks them.
void RaiseFaults(std::uint8_t faults) {
  if (faults == 0) return;
  if ((faults & fault::kInvalid) != 0) RaiseError(error::kOverflow);
  if ((faults & fault::kDivideByZero) != 0) RaiseError(error::kDivisionByZero);
  RaiseError(error::kOverflow);
}

template <class T>
T Checked(Faulted<T> result) {
  RaiseFaults(result.faults);
  return result.value;
}

// Owned here: the unit in use and its operations. Software until start-up chooses.
ArithmeticUnit unit = ArithmeticUnit::Software;
const ExtendedOperations* operations = &SoftwareOperations();

Ordering Compared(Extended a, Extended b) {
  return Checked(operations->compare(a.Bits(), b.Bits()));
}

}  // namespace

bool CoprocessorAvailable() {
  return x87::kAvailable;
}

bool SelectArithmetic(ArithmeticUnit wanted) {
  const ExtendedOperations* chosen = &SoftwareOperations();
  if (wanted == ArithmeticUnit::Coprocessor) {
    chosen = CoprocessorOperations();
    if (chosen == nullptr) return false;
    if constexpr (x87::kAvailable) {
      x87::SetControlWord(x87::kMaskedControlWord);
      if (!x87::ControlWordIs(x87::kMaskedControlWord)) {
        x87::SetControlWord(x87::kSystemControlWord);
        return false;
      }
    }
  }
  unit = wanted;
  operations = chosen;
  return true;
}

ArithmeticUnit SelectedArithmetic() {
  return unit;
}

void ResetArithmetic() {
  if constexpr (x87::kAvailable) {
    if (unit == ArithmeticUnit::Coprocessor) {
      x87::SetControlWord(x87::kMaskedControlWord);
    }
  }
}

void ShutDownArithmetic() {
  if constexpr (x87::kAvailable) {
    if (unit == ArithmeticUnit::Coprocessor) x87::SetControlWord(x87::kSystemControlWord);
  }
}

// The conversions of whole numbers are exact: whichever unit makes them gives the same bits.
Extended::Extended(int whole) : bits_(soft::FromInt64(whole).value) {}

Extended Extended::FromUint64(std::uint64_t whole) {
  return FromBits(soft::FromUint64(whole).value);
}

Extended operator+(Extended a, Extended b) {
  return Extended::FromBits(Checked(operations->add(a.Bits(), b.Bits())));
}

Extended operator-(Extended a, Extended b) {
  return Extended::FromBits(Checked(operations->subtract(a.Bits(), b.Bits())));
}

Extended operator*(Extended a, Extended b) {
  return Extended::FromBits(Checked(operations->multiply(a.Bits(), b.Bits())));
}

Extended operator/(Extended a, Extended b) {
  return Extended::FromBits(Checked(operations->divide(a.Bits(), b.Bits())));
}

bool operator==(Extended a, Extended b) {
  return Compared(a, b) == Ordering::Equal;
}

bool operator<(Extended a, Extended b) {
  return Compared(a, b) == Ordering::Less;
}

bool operator>(Extended a, Extended b) {
  return Compared(a, b) == Ordering::Greater;
}

bool operator<=(Extended a, Extended b) {
  const Ordering order = Compared(a, b);
  return order == Ordering::Less || order == Ordering::Equal;
}

bool operator>=(Extended a, Extended b) {
  const Ordering order = Compared(a, b);
  return order == Ordering::Greater || order == Ordering::Equal;
}

Extended Widen(Single value) {
  return Extended::FromBits(Checked(operations->fromSingleBits(value.Bits())));
}

Single Store(Extended value) {
  return Single::FromBits(Checked(operations->toSingleBits(value.Bits())));
}

double StoreDouble(Extended value) {
  const std::uint64_t bits = Checked(operations->toDoubleBits(value.Bits()));
  return std::bit_cast<double>(bits);
}

Extended Floor(Extended value) {
  const Extended nearest = Extended::FromBits(Checked(operations->roundToIntegral(value.Bits())));
  return nearest > value ? nearest - 1 : nearest;
}

long RoundToWhole(Extended value) {
  return static_cast<long>(Checked(operations->toInt64(value.Bits())));
}

}  // namespace lexdrill
