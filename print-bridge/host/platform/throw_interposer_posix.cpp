// The C++ runtime's throw, defined in the program ahead of libstdc++'s, which it calls in turn:
// every throw notes its stack before the stack unwinds. The program exports the definition
// (-rdynamic), so that libstdc++'s own throws (those of std::vector::at, say) come through here
// too. (<cxxabi.h> is not included: it declares the function with another parameter type than
// the compiler's own declaration, which this definition follows.)
#include <dlfcn.h>

#include <cstdlib>

#include "host/platform/stack_trace.h"

// Referred to by the stack traces, so that the linker always takes this file from the library.
const bool bridge::kThrowsAreNoted = true;

extern "C" [[noreturn]] void __cxa_throw(void* thrownObject, void* type, void (*destroy)(void*)) {
  using Throw = void (*)(void*, void*, void (*)(void*));
  static const Throw runtimeThrow = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
  bridge::noteThrow(thrownObject);
  runtimeThrow(thrownObject, type, destroy);
  std::abort();  // not reached: the runtime's throw does not return
}
