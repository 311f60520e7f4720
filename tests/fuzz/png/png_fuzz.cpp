// libFuzzer target: any bytes to the PNG reader alone, checked against SDL_image. A
// mutated PNG almost always breaks a checksum, which the reader (rightly) declines at once;
// so each input is also tried with its checksums made right again (the image data's zlib
// checksum and every chunk's), which lets mutations reach the inflating, unfiltering and
// colour conversion behind them.
#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <vector>

#include "checks/fuzz_checks.h"
#include "checks/fuzz_main.h"

namespace {

std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
void putBe32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

std::string withChecksumsRepaired(std::string png) {
  auto* p = reinterpret_cast<unsigned char*>(png.data());
  struct Chunk {
    std::size_t at, length;
  };
  std::vector<Chunk> chunks, data;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = be32(p + at);
    if (length > png.size() - at - 12) break;
    chunks.push_back({at, length});
    if (std::memcmp(p + at + 4, "IDAT", 4) == 0) data.push_back({at, length});
    at += 12 + length;
  }
  std::string stream;
  for (const Chunk& c : data) stream.append(png, c.at + 8, c.length);
  if (stream.size() >= 6) {
    // The zlib stream's Adler-32 of what its deflate data inflates to.
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    static std::vector<char> out(8u << 20);  // a stream that inflates to more keeps its checksum
    std::size_t made = 0;
    if (libdeflate_deflate_decompress(inflater.get(), stream.data() + 2, stream.size() - 6, out.data(), out.size(),
                                      &made) == LIBDEFLATE_SUCCESS) {
      putBe32(reinterpret_cast<unsigned char*>(stream.data() + stream.size() - 4),
              libdeflate_adler32(1, out.data(), made));
      std::size_t from = 0;
      for (const Chunk& c : data) {
        png.replace(c.at + 8, c.length, stream, from, c.length);
        from += c.length;
      }
      p = reinterpret_cast<unsigned char*>(png.data());
    }
  }
  for (const Chunk& c : chunks) putBe32(p + c.at + 8 + c.length, libdeflate_crc32(0, p + c.at + 4, c.length + 4));
  return png;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  KH_FUZZ_ABORT_ON("png_fuzz", kh::fuzz::checkPng(bytes));
  KH_FUZZ_ABORT_ON("png_fuzz (checksums repaired)", kh::fuzz::checkPng(withChecksumsRepaired(bytes)));
  return 0;
}
