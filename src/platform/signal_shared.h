// A value that a signal handler and the run's own code both use: the one way state is shared
// with a handler (the rule is in ARCHITECTURE.md's stumbling points).
//
// Each Load, Store and Exchange is a lock-free atomic access in sequentially consistent order,
// so async-signal-safe: no other access to a shared value moves across it, and no plain store
// made before a Store moves after it. A load costs a plain load; a store no more than an
// exchange.
#pragma once

#include <atomic>

namespace lexdrill::platform {

template <class T>
struct SignalShared {
  static_assert(std::atomic<T>::is_always_lock_free, "a signal handler may use lock-free values");

  constexpr SignalShared() noexcept = default;
  constexpr explicit SignalShared(T initial) noexcept : value(initial) {}
  // A record that holds one is reset by assignment (`host = Host{}`): the copy is a Store.
  SignalShared(const SignalShared& other) noexcept : value(other.Load()) {}
  SignalShared& operator=(const SignalShared& other) noexcept {
    Store(other.Load());
    return *this;
  }

  T Load() const noexcept { return value.load(); }
  void Store(T next) noexcept { value.store(next); }
  // The value before, with next in its place, in one access: a flag taken, a slot claimed.
  T Exchange(T next) noexcept { return value.exchange(next); }

 private:
  std::atomic<T> value{};
};

}  // namespace lexdrill::platform
