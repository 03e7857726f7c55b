// The program is linked statically with --wrap=__cxa_throw: every throw, libstdc++'s own
// included, calls __wrap___cxa_throw in place of the C++ runtime's throw, which the linker names
// __real___cxa_throw. Each notes its stack before the stack unwinds.
#include "host/platform/stack_trace.h"

// Referred to by the stack traces, so that the linker always takes this file from the library.
const bool bridge::kThrowsAreNoted = true;

extern "C" {

[[noreturn]] void __real___cxa_throw(void* thrownObject, void* type, void (*destroy)(void*));

[[noreturn]] void __wrap___cxa_throw(void* thrownObject, void* type, void (*destroy)(void*)) {
  bridge::noteThrow(thrownObject);
  __real___cxa_throw(thrownObject, type, destroy);
}

}  // extern "C"
