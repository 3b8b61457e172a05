// The layout of the content `vantoris-tool export` appends to the show's player program: the
// production blob, the XM module, then a trailer of kAppendedTrailerSize bytes: the production's
// size and the module's size (32-bit little-endian each) and the 8-byte mark.
#pragma once

namespace vantoris {

constexpr int kAppendedTrailerSize = 16;
constexpr char kAppendedMark[] = "VANTSHOW";  // its 8 characters, without the terminating zero

}  // namespace vantoris
