// The Windows API for the platform's Win32 files, and only for them: the rest of the runtime never
// sees <windows.h>.
#pragma once

#include <windows.h>
#include <mmsystem.h>

// <windows.h> makes FormatMessage a macro for FormatMessageA; in these files the name means the
// runtime's own message formatting (base/format_message.h).
#undef FormatMessage
