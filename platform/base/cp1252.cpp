/*
 * Converts between UTF-8 and one-byte Windows-1252 text, with code points as the middle step.
 * glyphBytes decodes a sequence and looks its byte up with byteOf; glyphBytesToUtf8 goes back
 * through codePointOf and appendUtf8. Both directions share kHigh, whose entries are distinct, so
 * a byte turned into UTF-8 comes back unchanged.
 */
#include "platform/base/cp1252.h"

#include <cstdint>

namespace kh {

namespace {
// Code points of bytes 0x80..0x9F; the rest of the range is Latin-1.
constexpr char32_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t codePointOf(unsigned char b) {
  if (b >= 0x80 && b < 0xA0) return kHigh[b - 0x80];
  return b;
}

int byteOf(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  // The inverse of codePointOf: U+20AC sits at index 0 and gives 0x80.
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return 0x80 + i;
  return -1;
}

}  // namespace

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+00E9 becomes C3 A9: the top bits go in the lead byte, the low six in the next.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string glyphBytes(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto c = static_cast<unsigned char>(utf8[i]);
    char32_t cp = 0;
    int extra = 0;
    if (c < 0x80) cp = c;
    else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else {
      // A stray continuation byte or an impossible lead byte costs one '?'.
      out += '?';
      ++i;
      continue;
    }
    // The sequence would run past the end, so one '?' stands for everything left.
    if (i + static_cast<std::size_t>(extra) >= utf8.size()) {
      out += '?';
      break;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out += '?';
      // Only the lead byte is skipped, so the byte that broke the sequence is read afresh: C3 41
      // gives "?A".
      ++i;
      continue;
    }
    i += static_cast<std::size_t>(extra) + 1;
    int b = byteOf(cp);
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

std::string glyphBytesToUtf8(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) appendUtf8(out, codePointOf(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace kh
