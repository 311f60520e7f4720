#include "platform/media/png_reader.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace kh {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Nothing larger is ever decoded (movie pictures and banners alike).
constexpr auto kMaxSide = static_cast<std::uint32_t>(kMaxPictureSide);
// Deflate's best: a 258-byte match in as little as two bits, 1032 to 1. Image data that
// would have to inflate beyond that is broken whatever its header says.
constexpr std::size_t kMaxInflateRatio = 1032;

std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t be16(const unsigned char* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }

bool letters(const unsigned char* t) {
  for (int i = 0; i < 4; ++i)
    if (!((t[i] >= 'A' && t[i] <= 'Z') || (t[i] >= 'a' && t[i] <= 'z'))) return false;
  return true;
}

enum ColourType { Gray = 0, Rgb = 2, Palette = 3, GrayAlpha = 4, Rgba = 6 };

int channelsOf(int colourType) {
  switch (colourType) {
    case Gray:
    case Palette:
      return 1;
    case GrayAlpha:
      return 2;
    case Rgb:
      return 3;
    case Rgba:
      return 4;
    default:
      return 0;
  }
}

std::uint8_t paeth(int a, int b, int c) {
  int pa = b - c, pb = a - c, pc = pa + pb;
  pa = pa < 0 ? -pa : pa;
  pb = pb < 0 ? -pb : pb;
  pc = pc < 0 ? -pc : pc;
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The Paeth filter undone a pixel at a time, its channels side by side in vector lanes:
// each pixel waits for the one before it, so the lanes are what makes it fast.
typedef std::int16_t Lanes8 __attribute__((vector_size(16)));
typedef std::uint8_t Bytes8 __attribute__((vector_size(8)));

template <int Bpp>
Lanes8 loadPixel(const std::uint8_t* p) {
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, p, Bpp);  // the pixel's channels in the low bytes, wherever they lie
  Bytes8 v;
  std::memcpy(&v, &bytes, 8);
  return __builtin_convertvector(v, Lanes8);
}

template <int Bpp>
void storePixel(std::uint8_t* p, Lanes8 d) {
  const Bytes8 v = __builtin_convertvector(d, Bytes8);
  std::uint64_t bytes;
  std::memcpy(&bytes, &v, 8);
  std::memcpy(p, &bytes, Bpp);
}

inline Lanes8 magnitude(Lanes8 x) {
  const Lanes8 negated = -x;
  return x > negated ? x : negated;
}

template <int Bpp>
void unpaeth(std::uint8_t* row, const std::uint8_t* prior, std::size_t pixels) {
  Lanes8 a{}, c{};
  for (std::size_t x = 0; x < pixels; ++x) {
    const Lanes8 b = loadPixel<Bpp>(prior + x * Bpp);
    const Lanes8 pa = magnitude(b - c), pb = magnitude(a - c), pc = magnitude(b - c + a - c);
    Lanes8 least = pa < pb ? pa : pb;
    least = least < pc ? least : pc;
    // Lanes are all ones where a comparison holds: a where pa is least, else b where pb is.
    const Lanes8 takeA = least == pa, takeB = least == pb;
    const Lanes8 predicted = (a & takeA) | (~takeA & ((b & takeB) | (~takeB & c)));
    const Lanes8 d = (loadPixel<Bpp>(row + x * Bpp) + predicted) & 0xff;
    storePixel<Bpp>(row + x * Bpp, d);
    a = d;
    c = b;
  }
}

// Undoes a row's filter in place; prior is the row above, unfiltered (zeros for the first).
bool unfilter(int filter, std::uint8_t* p, const std::uint8_t* q, std::size_t n, int bpp) {
  const auto b = static_cast<std::size_t>(bpp);
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (std::size_t i = b; i < n; ++i) p[i] = static_cast<std::uint8_t>(p[i] + p[i - b]);
      return true;
    case 2:
      for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(p[i] + q[i]);
      return true;
    case 3:
      for (std::size_t i = 0; i < b; ++i) p[i] = static_cast<std::uint8_t>(p[i] + (q[i] >> 1));
      for (std::size_t i = b; i < n; ++i) p[i] = static_cast<std::uint8_t>(p[i] + ((p[i - b] + q[i]) >> 1));
      return true;
    case 4:
      switch (bpp) {
        case 1:
          unpaeth<1>(p, q, n);
          return true;
        case 2:
          unpaeth<2>(p, q, n / 2);
          return true;
        case 3:
          unpaeth<3>(p, q, n / 3);
          return true;
        case 4:
          unpaeth<4>(p, q, n / 4);
          return true;
        default:
          for (std::size_t i = 0; i < n; ++i)
            p[i] = static_cast<std::uint8_t>(p[i] + paeth(i >= b ? p[i - b] : 0, q[i], i >= b ? q[i - b] : 0));
          return true;
      }
    default:
      return false;
  }
}

// One unfiltered row into ARGB; false for a palette index past the palette.
bool toArgb(int colourType, const std::uint8_t* p, std::uint32_t width, const std::array<std::uint32_t, 256>& palette,
            std::size_t paletteSize, int keyR, int keyG, int keyB, std::uint32_t* o) {
  switch (colourType) {
    case Rgba:
      for (std::uint32_t x = 0; x < width; ++x, p += 4) {
        std::uint32_t v;  // bytes R, G, B, A
        std::memcpy(&v, p, 4);
        if constexpr (std::endian::native == std::endian::little)
          o[x] = (v & 0xff00ff00u) | ((v & 0xffu) << 16) | ((v >> 16) & 0xffu);
        else o[x] = (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      }
      return true;
    case Rgb:
      for (std::uint32_t x = 0; x < width; ++x, p += 3) {
        const std::uint32_t rgb = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        const bool key = p[0] == keyR && p[1] == keyG && p[2] == keyB;  // the colour key: clear
        o[x] = key ? rgb : rgb | 0xff000000u;
      }
      return true;
    case Gray:
      for (std::uint32_t x = 0; x < width; ++x) o[x] = 0xff000000u | (std::uint32_t{p[x]} * 0x010101u);
      return true;
    case GrayAlpha:
      for (std::uint32_t x = 0; x < width; ++x, p += 2)
        o[x] = (std::uint32_t{p[1]} << 24) | (std::uint32_t{p[0]} * 0x010101u);
      return true;
    case Palette:
      for (std::uint32_t x = 0; x < width; ++x) {
        if (p[x] >= paletteSize) return false;
        o[x] = palette[p[x]];
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

bool readPlainPng(std::string_view png, Image& out) {
  out = Image{};
  const auto* data = reinterpret_cast<const unsigned char*>(png.data());
  const std::size_t size = png.size();
  if (size < 8 + 25 || std::memcmp(data, kSignature, 8) != 0) return false;

  std::uint32_t width = 0, height = 0;
  int colourType = -1, channels = 0;
  std::array<std::uint32_t, 256> palette{};  // 0xAARRGGBB
  std::size_t paletteSize = 0;
  bool havePalette = false, haveTransparency = false, idatDone = false;
  int keyR = -1, keyG = -1, keyB = -1;  // RGB colour key (tRNS)
  std::vector<std::string_view> idat;

  for (std::size_t pos = 8;;) {
    if (size - pos < 12) return false;  // no IEND
    const std::uint32_t length = be32(data + pos);
    const unsigned char* type = data + pos + 4;
    if (length > size - pos - 12 || !letters(type)) return false;
    const unsigned char* body = type + 4;
    if (libdeflate_crc32(0, type, std::size_t{length} + 4) != be32(body + length)) return false;
    pos += 12 + std::size_t{length};
    const bool first = idat.empty() && width == 0;
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (!first || length != 13) return false;
      width = be32(body);
      height = be32(body + 4);
      colourType = body[9];
      channels = channelsOf(colourType);
      // 8 bits a sample, compression and filter method 0, not interlaced.
      if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || body[8] != 8 || channels == 0 ||
          body[10] != 0 || body[11] != 0 || body[12] != 0)
        return false;
      continue;
    }
    if (first) return false;  // IHDR comes first
    if (std::memcmp(type, "IDAT", 4) == 0) {
      if (idatDone) return false;  // image data in one run of chunks
      if (colourType == Palette && !havePalette) return false;
      idat.emplace_back(reinterpret_cast<const char*>(body), length);
      continue;
    }
    if (!idat.empty()) idatDone = true;
    if (std::memcmp(type, "IEND", 4) == 0) break;
    if (std::memcmp(type, "PLTE", 4) == 0) {
      if (havePalette || !idat.empty() || haveTransparency || length == 0 || length % 3 != 0 || length > 768 ||
          colourType == Gray || colourType == GrayAlpha)
        return false;
      havePalette = true;
      paletteSize = length / 3;
      for (std::size_t i = 0; i < paletteSize; ++i)
        palette[i] =
            0xff000000u | (std::uint32_t{body[3 * i]} << 16) | (std::uint32_t{body[3 * i + 1]} << 8) | body[3 * i + 2];
      continue;
    }
    if (std::memcmp(type, "tRNS", 4) == 0) {
      if (haveTransparency || !idat.empty()) return false;
      haveTransparency = true;
      if (colourType == Palette) {
        if (!havePalette || length == 0 || length > paletteSize) return false;
        // One fully clear entry and the rest opaque: SDL_image makes that a colour key,
        // which it applies its own way.
        int clear = 0;
        bool others = false;
        for (std::uint32_t i = 0; i < length; ++i) {
          if (body[i] == 0) ++clear;
          else if (body[i] != 255) others = true;
        }
        if (clear == 1 && !others) return false;
        for (std::uint32_t i = 0; i < length; ++i)
          palette[i] = (palette[i] & 0xffffffu) | (std::uint32_t{body[i]} << 24);
      } else if (colourType == Rgb && length == 6) {
        keyR = static_cast<int>(be16(body));
        keyG = static_cast<int>(be16(body + 2));
        keyB = static_cast<int>(be16(body + 4));
        if (keyR > 255 || keyG > 255 || keyB > 255) return false;
      } else {
        return false;  // gray keys and keys on pictures with alpha
      }
      continue;
    }
    if (!(type[0] & 0x20)) return false;  // a critical chunk this reader does not know
  }
  if (width == 0 || idat.empty()) return false;

  // The image data, inflated whole: one zlib stream across the IDAT chunks that must end
  // (its checksum matching) exactly where the last row does.
  std::string joined;
  std::string_view compressed = idat.front();
  if (idat.size() > 1) {
    for (std::string_view c : idat) joined += c;
    compressed = joined;
  }
  const std::size_t stride = std::size_t{width} * static_cast<std::size_t>(channels), rowBytes = stride + 1;
  const std::size_t rawBytes = rowBytes * height;
  // Checked before anything is allocated: the header alone could ask for 64 MiB.
  if (rawBytes / kMaxInflateRatio > compressed.size()) return false;
  std::unique_ptr<std::uint8_t[]> raw(new std::uint8_t[rawBytes]);  // every byte is inflated into
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(libdeflate_alloc_decompressor(),
                                                                                        libdeflate_free_decompressor);
  std::size_t used = 0, made = 0;
  if (!inflater ||
      libdeflate_zlib_decompress_ex(inflater.get(), compressed.data(), compressed.size(), raw.get(), rawBytes, &used,
                                    &made) != LIBDEFLATE_SUCCESS ||
      used != compressed.size() || made != rawBytes)
    return false;
  std::string().swap(joined);

  Image img;
  img.width = static_cast<int>(width);
  img.height = static_cast<int>(height);
  img.pixels.resize(std::size_t{width} * height);
  const std::vector<std::uint8_t> zeros(rowBytes, 0);  // above the first row
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = raw.get() + std::size_t{y} * rowBytes;
    const std::uint8_t* above = y == 0 ? zeros.data() : row - rowBytes;
    std::uint8_t* p = row + 1;
    if (!unfilter(row[0], p, above + 1, stride, channels) ||
        !toArgb(colourType, p, width, palette, paletteSize, keyR, keyG, keyB,
                img.pixels.data() + std::size_t{y} * width))
      return false;
  }
  out = std::move(img);
  return true;
}

}  // namespace kh
