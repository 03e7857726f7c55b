// The CPU time the calling thread has used. Tests that bound how long some work takes measure
// this instead of the wall clock, so a busy machine (parallel tests, a CI runner) does not fail
// them.
#pragma once

#include <chrono>

namespace bridge::testing {

std::chrono::nanoseconds threadCpuTime();

}  // namespace bridge::testing
