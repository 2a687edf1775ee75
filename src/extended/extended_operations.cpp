#include "extended/extended_operations.h"

#include "extended/soft_extended.h"
#include "extended/x87_unit.h"

namespace lexdrill {

const ExtendedOperations& SoftwareOperations() {
  static constexpr ExtendedOperations kSoftware{
      soft::FromSingleBits,  soft::FromInt64,    soft::FromUint64,   soft::Add,
      soft::Subtract,        soft::Multiply,     soft::Divide,       soft::Compare,
      soft::RoundToIntegral, soft::ToSingleBits, soft::ToDoubleBits, soft::ToInt64};
  return kSoftware;
}

const ExtendedOperations* CoprocessorOperations() {
  if constexpr (x87::kAvailable) {
    static constexpr ExtendedOperations kCoprocessor{
        x87::FromSingleBits,  x87::FromInt64,    x87::FromUint64,   x87::Add,
        x87::Subtract,        x87::Multiply,     x87::Divide,       x87::Compare,
        x87::RoundToIntegral, x87::ToSingleBits, x87::ToDoubleBits, x87::ToInt64};
    return &kCoprocessor;
  } else {
    return nullptr;
  }
}

}  // namespace lexdrill
