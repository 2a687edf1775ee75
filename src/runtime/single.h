// Single arithmetic: IEEE binary32 variables, expressions at a 64-bit significand.
//
// Every expression of the drill is evaluated in Extended (the x87 80-bit format on x86-64)
// and rounded to Single only when it is stored. Widen hides where a value came from, so the
// optimiser cannot shrink an Extended expression back to float arithmetic: the work stays on
// the x87 unit, whose control settings (start-up) turn invalid operation, division by zero and
// overflow into faults.
#pragma once

namespace lexdrill {

using Single = float;
using Extended = long double;

inline Extended Widen(Single value) {
  Extended wide = value;
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("" : "+t"(wide));
#else
  volatile Extended opaque = wide;
  wide = opaque;
#endif
  return wide;
}

inline Extended Widen(Extended value) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("" : "+t"(value));
#endif
  return value;
}

// Rounds to the nearest Single (ties to even); an overflow faults on the x87 store.
inline Single Store(Extended value) {
  Single stored = static_cast<Single>(Widen(value));
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("fwait" ::: "memory");  // a pending fault is taken here, at the store
#endif
  return stored;
}

// Largest Extended whole number not above value.
Extended Floor(Extended value);

// Nearest whole number, ties to even (the rounding of a Single used as an index).
long RoundToWhole(Extended value);

}  // namespace lexdrill
