#include "platform/media/picture_header.h"

#include <cstring>

namespace kh {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t be16(const unsigned char* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t be32(const unsigned char* p) { return (be16(p) << 16) | be16(p + 2); }

std::optional<PictureHeader> pngHeader(const unsigned char* p, std::size_t size, std::string& why) {
  // The signature, then the header chunk first: length 13, "IHDR", width, height.
  if (size < 24 || be32(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0) {
    why = "a PNG without its header";
    return std::nullopt;
  }
  PictureHeader h{PictureFormat::png, be32(p + 16), be32(p + 20)};
  if (h.width == 0 || h.height == 0 || h.width > 0x7fffffff || h.height > 0x7fffffff) {
    why = "a PNG of no size";
    return std::nullopt;
  }
  return h;
}

// The markers up to the first frame header (SOF0..SOF15, less DHT, JPG and DAC), which
// gives the height and width. Every step moves on, so a broken file ends the walk.
std::optional<PictureHeader> jpegHeader(const unsigned char* p, std::size_t size, std::string& why) {
  std::size_t at = 2;
  for (;;) {
    if (at >= size || p[at] != 0xFF) break;
    while (at < size && p[at] == 0xFF) ++at;  // fill bytes
    if (at >= size) break;
    const unsigned char marker = p[at++];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) break;       // image data, end, or another start
    if (size - at < 2) break;
    const std::uint32_t length = be16(p + at);
    if (length < 2 || length > size - at) break;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 8) break;
      PictureHeader h{PictureFormat::jpeg, be16(p + at + 5), be16(p + at + 3)};
      if (h.width == 0 || h.height == 0) {
        why = "a JPEG of no size";
        return std::nullopt;
      }
      return h;
    }
    at += length;
  }
  why = "a JPEG without a frame header before its image data";
  return std::nullopt;
}

}  // namespace

bool jpegReachesItsEnd(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  if (size < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
  std::size_t at = 2;
  // Marker by marker; after a scan's header, its entropy-coded data up to the next marker
  // that is neither a stuffed zero byte nor a restart. Every step moves on.
  while (at < size && p[at] == 0xFF) {
    while (at < size && p[at] == 0xFF) ++at;  // fill bytes
    if (at >= size) return false;
    const unsigned char marker = p[at++];
    if (marker == 0xD9) return true;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD8 || size - at < 2) return false;
    const std::uint32_t length = be16(p + at);
    if (length < 2 || length > size - at) return false;
    at += length;
    if (marker != 0xDA) continue;
    for (; at + 1 < size; ++at) {
      if (p[at] != 0xFF) continue;
      const unsigned char next = p[at + 1];
      if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) break;
    }
    if (at + 1 >= size) return false;
  }
  return false;
}

std::optional<PictureHeader> readPictureHeader(std::string_view bytes, std::string& why) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() >= 8 && std::memcmp(p, kPngSignature, 8) == 0) return pngHeader(p, bytes.size(), why);
  if (bytes.size() >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return jpegHeader(p, bytes.size(), why);
  why = "neither a PNG nor a JPEG";
  return std::nullopt;
}

}  // namespace kh
