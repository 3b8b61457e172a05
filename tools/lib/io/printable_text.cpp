/*
 * Escapes unprintable bytes in text and can put that filter in front of stderr. PrintableText
 * walks its input once, copying what may pass and asking Utf8Length about bytes from 0x80 up.
 * MakeStandardErrorPrintable swaps stderr for a stream whose write callback filters each chunk and
 * sends it to the descriptor itself.
 */
#include "io/printable_text.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vantoris {

namespace {

// The length of the well-formed UTF-8 character at `at` (2 to 4 bytes), or 0.
size_t Utf8Length(std::string_view text, size_t at) {
  // Unsigned, because a plain char may be negative from 0x80 up and would fail the range tests.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  // C0 and C1 are left out: they could only encode ASCII in two bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // A lower second byte would spell a character below U+0800, which fits in two bytes.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    // Anything higher would pass U+10FFFF, the last code point.
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Refuses a character cut off by the end of the text, before the reads below run past it.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  return length;
}

ssize_t WriteToStandardError(void*, const char* data, size_t size) {
  const std::string text = PrintableText(std::string_view(data, size));
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    done += static_cast<size_t>(n);
  }
  // Counts the caller's bytes, not the escaped ones: a lone 0x07 goes out as four characters but
  // is reported as 1.
  return static_cast<ssize_t>(size);
}

}  // namespace

std::string PrintableText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c >= 0x20 && c < 0x7F) || c == '\n' || c == '\t' || c == '\r') {
      out += static_cast<char>(c);
      ++i;
    } else if (c == 0x1B && text.substr(i, 3) == "\x1b[K") {
      // Other escape sequences reach the last branch, where their ESC becomes visible text and the
      // terminal does not act on it.
      out += text.substr(i, 3);
      i += 3;
    } else if (const size_t length = c >= 0x80 ? Utf8Length(text, i) : 0; length > 0) {
      out += text.substr(i, length);
      i += length;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      // Only one byte is consumed, so a good character after a bad lead survives: C3 41 gives
      // "\xc3A".
      ++i;
    }
  }
  return out;
}

void MakeStandardErrorPrintable() {
  cookie_io_functions_t functions{};
  functions.write = WriteToStandardError;
  FILE* printable = fopencookie(nullptr, "w", functions);
  if (!printable) return;  // messages then go out as they are
  setvbuf(printable, nullptr, _IONBF, 0);
  // Empties the old stream before the swap, so earlier messages come first. It is not closed,
  // since the callback still writes to its descriptor.
  std::fflush(stderr);
  stderr = printable;
}

}  // namespace vantoris
