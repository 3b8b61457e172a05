/*
 * Prints the reason to standard error as one prefixed line.
 */
#include "platform/startup_failure.h"

#include <cstdio>

namespace vantoris {

void ReportStartupFailure(const char* line) { std::fprintf(stderr, "vantoris: %s\n", line); }

}  // namespace vantoris
