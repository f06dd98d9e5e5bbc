#include "platform/runtime.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/console.h"
#include "platform/dos_errors.h"
#include "platform/release.h"

RunTimeState RunTime;
void (*ExitProc)() = nullptr;

namespace {

volatile sig_atomic_t stopSignal = 0;
volatile sig_atomic_t hangupSignal = 0;
volatile sig_atomic_t resizeSignal = 0;
bool ending = false;
int wakePipe[2] = {-1, -1};

// The run-time's own report of a fault that no exit procedure took care of.
void WriteRunTimeMessage(std::int16_t code, FaultAddress address) {
  char message[64];
  const int length =
      std::snprintf(message, sizeof message, "Runtime error %d at %04X:%04X.\n", code, address.Segment, address.Offset);
  if (length > 0) ConsoleWriteUnchecked({message, static_cast<std::size_t>(length)});
}

void Wake() {
  if (wakePipe[1] >= 0) {
    const char signalled = 1;
    [[maybe_unused]] const ssize_t ignored = write(wakePipe[1], &signalled, 1);
  }
}

void OnStopSignal(int signal) {
  stopSignal = signal;
  Wake();
}

void OnHangup(int) {
  hangupSignal = 1;
  Wake();
}

void OnResize(int) {
  resizeSignal = 1;
  Wake();
}

std::uintptr_t FaultingInstruction(void* context) {
  const auto* user = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(user->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(user->uc_mcontext.pc);
#else
  (void)user;
  return 0;
#endif
}

std::uintptr_t StackPointer(void* context) {
  const auto* user = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(user->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(user->uc_mcontext.sp);
#else
  (void)user;
  return 0;
#endif
}

std::int16_t FaultCode(int signal, const siginfo_t* info, void* context) {
  if (signal == SIGFPE) {
    switch (info->si_code) {
      case FPE_INTDIV:
      case FPE_FLTDIV: return DosError::DivisionByZero;
      case FPE_INTOVF: return DosError::ArithmeticOverflow;
      case FPE_FLTOVF: return DosError::FloatOverflow;
      case FPE_FLTUND: return DosError::FloatUnderflow;
      default: return DosError::FloatInvalid;
    }
  }
  if (signal == SIGSEGV) {
    // A fault just below the stack pointer is the stack running into its guard.
    const auto faultAt = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const std::uintptr_t stack = StackPointer(context);
    constexpr std::uintptr_t guardReach = 64 * 1024;
    if (stack != 0 && faultAt + guardReach >= stack && faultAt <= stack + guardReach) {
      return DosError::StackOverflow;
    }
  }
  return DosError::ProtectionFault;
}

[[noreturn]] void OnFault(int signal, siginfo_t* info, void* context) {
  RunErrorAt(FaultCode(signal, info, context), FaultingInstruction(context));
}

[[noreturn]] void OnOutOfMemory() { RunError(DosError::HeapOverflow); }

void Install(int signal, void (*handler)(int), int flags = 0) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

FaultAddress ImageRelative(std::uintptr_t address) {
  Dl_info image{};
  std::uintptr_t relative = address;
  if (address != 0 && dladdr(reinterpret_cast<void*>(address), &image) != 0 && image.dli_fbase != nullptr) {
    relative = address - reinterpret_cast<std::uintptr_t>(image.dli_fbase);
  }
  return {static_cast<std::uint16_t>(relative >> 16), static_cast<std::uint16_t>(relative)};
}

void Halt(std::int16_t exitCode) {
  ending = true;
  RunTime.ExitCode = exitCode;
  while (ExitProc != nullptr) {
    void (*procedure)() = ExitProc;
    ExitProc = nullptr;
    procedure();
  }
  ReleasePlatform();
  // An end before anyone could tell whose the console is: what it holds goes as things stand.
  SettleConsole();
  if (RunTime.ErrorAddress) WriteRunTimeMessage(RunTime.ExitCode, *RunTime.ErrorAddress);
  std::_Exit(static_cast<std::uint8_t>(RunTime.ExitCode));
}

__attribute__((noinline)) void RunError(std::int16_t code) {
  RunErrorAt(code, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
}

void RunErrorAt(std::int16_t code, std::uintptr_t address) {
  RunTime.ErrorAddress = ImageRelative(address);
  Halt(code);
}

void InstallRunTimeSignals() {
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = wakePipe[1] = -1;

  // Faults are handled on a stack of their own, so that a stack overflow can
  // still be reported; SA_NODEFER lets a fault inside the report end it too.
  static char faultStack[128 * 1024];
  stack_t alternate{};
  alternate.ss_sp = faultStack;
  alternate.ss_size = sizeof faultStack;
  sigaltstack(&alternate, nullptr);
  struct sigaction fault {};
  fault.sa_sigaction = OnFault;
  fault.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&fault.sa_mask);
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &fault, nullptr);

  // Every signal that would end the process goes through the exit path, so
  // the terminal is put back and the end is logged.
  for (const int signal : {SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU, SIGPWR}) {
    Install(signal, OnStopSignal);
  }
  Install(SIGHUP, OnHangup);
  // A resize comes at any moment and must not cut short what the door is doing.
  Install(SIGWINCH, OnResize, SA_RESTART);
  Install(SIGPIPE, SIG_IGN);
  Install(SIGXFSZ, SIG_IGN);
  std::set_new_handler(OnOutOfMemory);
}

bool Ending() { return ending; }

void StopOnHangup() { Install(SIGHUP, OnStopSignal); }

void ActOnStopSignal() {
  // The end already under way is the one reported.
  if (stopSignal != 0 && !ending) {
    stopSignal = 0;
    RunError(DosError::Break);
  }
}

bool StopSignalPending() { return stopSignal != 0 && !ending; }

bool HangupReceived() { return hangupSignal != 0; }

bool TakeTerminalResize() {
  const bool resized = resizeSignal != 0;
  resizeSignal = 0;
  return resized;
}

int SignalWakeDescriptor() { return wakePipe[0]; }
