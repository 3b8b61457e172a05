#include "platform/leak_check.h"

#if defined(__SANITIZE_ADDRESS__)
#define VANTORIS_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTORIS_LEAK_CHECKED 1
#endif
#endif

#ifdef VANTORIS_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>
#endif

namespace vantoris {

void KeepLoadedLibraries() {
#ifdef VANTORIS_LEAK_CHECKED
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        // Opening an already loaded library with RTLD_NODELETE keeps it loaded to the end.
        if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
#endif
}

}  // namespace vantoris
