// How the show tells its user that it cannot start: one line, where the user will see it. On Linux
// that is standard error; a Windows program has no console, so there it is a message box (and
// standard error too, when the program was started with one: win32_startup_failure.cpp).
#pragma once

#include <cstdio>

namespace vantoris {

// `line` is the reason without the program's name, e.g. "cannot open a window: ...".
#if defined(_WIN32)
void ReportStartupFailure(const char* line);
#else
[[gnu::always_inline]] inline void ReportStartupFailure(const char* line) { std::fprintf(stderr, "vantoris: %s\n", line); }
#endif

}  // namespace vantoris
