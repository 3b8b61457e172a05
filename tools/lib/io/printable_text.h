// Messages show what they quote (a file name, a YAML scalar, an MP4 box name) as readable text: a
// byte that is neither printable ASCII nor part of a well-formed UTF-8 character is written as
// "\xNN", so raw binary never reaches a terminal. Line ends, tabs and carriage returns pass, and so
// does the one terminal control the progress line uses ("ESC [ K", erase to the end of the line).
#pragma once

#include <string>
#include <string_view>

namespace vantoris {

std::string PrintableText(std::string_view text);

// Routes the standard error stream through PrintableText, for every message the program prints.
// Unbuffered, as stderr is, so messages keep their order with what child processes write.
void MakeStandardErrorPrintable();

}  // namespace vantoris
