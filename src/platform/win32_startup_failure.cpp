// A Windows program has no console of its own: the reason goes into a message box, and to standard
// error as well when the program was started with one (from a console or a script).
#include "platform/win32_api.h"

#include <cstdio>

#include "platform/startup_failure.h"

namespace vantoris {

void ReportStartupFailure(const char* line) {
  HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
  if (standardError && standardError != INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "vantoris: %s\n", line);
    std::fflush(stderr);
  }
  MessageBoxA(nullptr, line, "vANTORIS", MB_OK | MB_ICONERROR);
}

}  // namespace vantoris
