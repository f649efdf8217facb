// How a run ends before its program returns, from any depth of the
// program's routines: the end itself, which the run's entry catches, the
// runtime error that ends it with a message, and the stack limit that
// stackcheck (console.h) measures the program's recursion against. The
// services, the session and the program's thread all end runs, so this
// stands below them all.
#pragma once
#include <cstdint>
#include <string>

namespace rc {

// Exit code of a run that the user ended by closing the window or Ctrl+C.
constexpr int kExitInterrupted = 130;

// Thrown to end the program; the run's entry catches it and exits with the code.
struct ProgramEnd {
  int code;
};

// The lowest address the running program's frames may reach; 0 while no
// program's stack is known, and then nothing is checked. The program's
// thread sets it (program.h).
inline uintptr_t g_stack_limit = 0;
// Ends the program with runtime error 202, a stack overflow.
[[noreturn, gnu::cold]] void stack_overflow();

}  // namespace rc

// Ends the program with "Runtime error N: <explanation>" and exit code N,
// on the text screen and on standard error.
[[noreturn]] void runerror(int code, const std::string& explanation);
