// Windows reports a hardware fault as an exception that no handler takes; the process's top-level
// filter sees it on the faulting thread, with the registers at the fault, from which the stack is
// walked by the x64 unwind tables.
#include <windows.h>

#include <cstdio>
#include <string>

#include "host/platform/console_log.h"
#include "host/platform/fatal_fault.h"
#include "host/platform/stack_trace.h"

namespace bridge {

namespace {

std::string faultName(const EXCEPTION_RECORD& record) {
  char text[96];
  switch (record.ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
      std::snprintf(text, sizeof text, "access violation %s address 0x%llx",
                    record.NumberParameters >= 2 && record.ExceptionInformation[0] == 1 ? "writing" : "reading",
                    record.NumberParameters >= 2 ? static_cast<unsigned long long>(record.ExceptionInformation[1]) : 0ULL);
      return text;
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_IN_PAGE_ERROR: return "in-page error";
    default:
      std::snprintf(text, sizeof text, "exception 0x%08lx", static_cast<unsigned long>(record.ExceptionCode));
      return text;
  }
}

// The return addresses from the fault outwards, the faulting instruction first.
int framesFrom(CONTEXT context, void** frames) {
  int count = 0;
  while (count < stack_frames::kMaxFrames && context.Rip != 0) {
    frames[count++] = reinterpret_cast<void*>(context.Rip);
    DWORD64 imageBase = 0;
    PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
    if (function == nullptr) {
      // A leaf function keeps no frame: its return address is on top of the stack.
      context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
      context.Rsp += 8;
      continue;
    }
    void* handlerData = nullptr;
    DWORD64 establisherFrame = 0;
    RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context, &handlerData, &establisherFrame,
                     nullptr);
  }
  return count;
}

LONG WINAPI onFault(EXCEPTION_POINTERS* fault) {
  void* frames[stack_frames::kMaxFrames];
  const int count = framesFrom(*fault->ContextRecord, frames);
  logFaultEntry("❌ Fatal fault, the bridge stops: " + faultName(*fault->ExceptionRecord) + "\n" +
                stack_frames::describe(frames, count));
  // The process ends at once, with the exception's code as its exit status: no error report
  // dialog holds the till's window open, and the page tells the cashier to start the bridge.
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void writeEntryOnFatalFault() { SetUnhandledExceptionFilter(onFault); }

}  // namespace bridge
