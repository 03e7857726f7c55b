// The signals of a hardware fault. The handler runs once (SA_RESETHAND): it writes the entry,
// then raises the signal again, which now ends the process as it would have without the handler.
// A fault inside the C library can leave a lock held that writing the entry needs: an alarm ends
// the process in any case.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/platform/console_log.h"
#include "host/platform/fatal_fault.h"
#include "host/platform/stack_trace.h"

namespace bridge {

namespace {

constexpr unsigned kSecondsToWriteTheEntry = 5;
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

const char* faultName(int signal) {
  switch (signal) {
    case SIGSEGV: return "segmentation fault (SIGSEGV)";
    case SIGBUS: return "bus error (SIGBUS)";
    case SIGFPE: return "arithmetic fault (SIGFPE)";
    case SIGILL: return "illegal instruction (SIGILL)";
    default: return "fault";
  }
}

void onFault(int signal, siginfo_t* info, void*) {
  alarm(kSecondsToWriteTheEntry);
  char where[48];
  // A signal that another process sent (kill) names its sender, not an address.
  if (info->si_code <= 0)
    std::snprintf(where, sizeof where, "sent by process %ld", static_cast<long>(info->si_pid));
  else
    std::snprintf(where, sizeof where, "at address %p", info->si_addr);
  logFaultEntry(std::string("❌ Fatal fault, the bridge stops: ") + faultName(signal) + " " + where + "\n" +
                currentStackTrace());
  raise(signal);
}

}  // namespace

void writeEntryOnFatalFault() {
  struct sigaction action = {};
  action.sa_sigaction = onFault;
  action.sa_flags = SA_SIGINFO | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int signal : kFaultSignals) sigaction(signal, &action, nullptr);
}

}  // namespace bridge
