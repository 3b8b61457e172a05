// Leak checking of sanitised builds (LeakSanitizer) and the libraries it cannot see into. A GL
// driver is loaded by the GL library and unloaded again when the display closes; leaks it leaves
// would then be reported from "<unknown module>", beyond any suppression by library name. In a
// leak-checked build, KeepLoadedLibraries marks every library loaded so far as never to be
// unloaded, so that those reports name their library and scripts/lsan-suppressions.txt can hold
// them. Elsewhere it does nothing.
#pragma once

namespace vantoris {

void KeepLoadedLibraries();

}  // namespace vantoris
