#include "platform/floating_point.h"

#include <setjmp.h>
#include <signal.h>

#include <cfloat>

#include "platform/undo_list.h"

namespace lexdrill::platform {
namespace {

#if defined(__x86_64__) || defined(__i386__)
constexpr bool kHasExtended = LDBL_MANT_DIG == 64;
void LoadControlWord(std::uint16_t word) {
  asm volatile("fnclex\n\tfldcw %0" : : "m"(word));
}
#else
constexpr bool kHasExtended = false;
void LoadControlWord(std::uint16_t) {}
#endif

constexpr std::uint16_t kDefaultControlWord = 0x037F;

sigjmp_buf faultJump;
volatile sig_atomic_t catching = 0;
struct sigaction previousFault;

ArithmeticFault FaultOf(int code) {
  switch (code) {
    case FPE_FLTDIV:
      return ArithmeticFault::DivisionByZero;
    case FPE_FLTOVF:
      return ArithmeticFault::Overflow;
    case FPE_INTDIV:
      return ArithmeticFault::IntegerDivision;
    case FPE_INTOVF:
      return ArithmeticFault::IntegerOverflow;
    default:
      return ArithmeticFault::InvalidOperation;
  }
}

void OnFault(int signal, siginfo_t* info, void*) {
  if (catching != 0) {
    catching = 0;
    siglongjmp(faultJump, static_cast<int>(FaultOf(info->si_code)));
  }
  // A fault outside the drill's arithmetic is a crash: hand the terminal back and end.
  RunUndoFromSignal();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

}  // namespace

bool InstallFloatingPoint() {
  if (!kHasExtended) return false;
  LoadControlWord(kArithmeticControlWord);
  return true;
}

void ResetFloatingPoint() {
  LoadControlWord(kArithmeticControlWord);
}

void ShutDownFloatingPoint() {
  LoadControlWord(kDefaultControlWord);
}

void InstallFaultHandler() {
  catching = 0;  // no body is running yet
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, &previousFault);
  RegisterUndo({[] { sigaction(SIGFPE, &previousFault, nullptr); }, nullptr});
}

ArithmeticFault RunCatchingFaults(void (*body)(void*), void* context) {
  const int fault = sigsetjmp(faultJump, 1);
  if (fault != 0) {
    // The handler's own floating-point state came with the jump; put ours back.
    ResetFloatingPoint();
    return static_cast<ArithmeticFault>(fault);
  }
  catching = 1;
  body(context);
  catching = 0;
  return ArithmeticFault::None;
}

}  // namespace lexdrill::platform
