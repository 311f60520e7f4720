#include "platform/movie/movie_picture.h"

#include "platform/media/picture_loader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#include "platform/media/picture_header.h"
#include "platform/media/png_reader.h"

namespace kh {

namespace {

std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// An SDL_RWops that appends what is written to a string.
struct StringSink {
  static Sint64 size(SDL_RWops* rw) { return static_cast<Sint64>(out(rw).size()); }
  static Sint64 seek(SDL_RWops* rw, Sint64 offset, int whence) {
    // Writers only append; report the end for any query of the position.
    if (whence == RW_SEEK_CUR && offset == 0) return static_cast<Sint64>(out(rw).size());
    if (whence == RW_SEEK_END && offset == 0) return static_cast<Sint64>(out(rw).size());
    return -1;
  }
  static size_t read(SDL_RWops*, void*, size_t, size_t) { return 0; }
  static size_t write(SDL_RWops* rw, const void* data, size_t size, size_t num) {
    out(rw).append(static_cast<const char*>(data), size * num);
    return num;
  }
  static int close(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
  }
  static std::string& out(SDL_RWops* rw) { return *static_cast<std::string*>(rw->hidden.unknown.data1); }
};

}  // namespace

bool pngSize(std::string_view png, int& width, int& height) {
  std::string why;
  const auto header = readPictureHeader(png, why);
  if (!header || header->format != PictureFormat::png) return false;
  width = static_cast<int>(header->width);
  height = static_cast<int>(header->height);
  return true;
}

bool pngChunksFit(std::string_view png, std::string& error) {
  // Every chunk (length, type, data, CRC) must lie inside the bytes, from IHDR to IEND.
  // The PNG library, handed a chunk that claims more bytes than there are, spends many
  // seconds on it: a few hundred bytes of a broken movie would stall the event thread.
  constexpr std::size_t kMaxChunks = 100000;
  const auto* p = reinterpret_cast<const unsigned char*>(png.data());
  std::size_t at = 8, chunks = 0;
  bool sawData = false;
  while (at + 12 <= png.size() && chunks < kMaxChunks) {
    const std::uint32_t length = be32(p + at);
    if (length > png.size() - at - 12) {
      error = "a PNG chunk runs past the end of the picture";
      return false;
    }
    const char* type = png.data() + at + 4;
    if (chunks == 0 && std::memcmp(type, "IHDR", 4) != 0) {
      error = "a PNG that does not begin with its header";
      return false;
    }
    sawData = sawData || std::memcmp(type, "IDAT", 4) == 0;
    if (std::memcmp(type, "IEND", 4) == 0) {
      if (sawData) return true;
      error = "a PNG without image data";
      return false;
    }
    at += 12 + length;
    ++chunks;
  }
  // A picture whose chunks end exactly with its bytes but lack the closing chunk is left
  // to the PNG library, which reads such files.
  if (chunks < kMaxChunks && at == png.size() && sawData) return true;
  error = chunks >= kMaxChunks ? "a PNG of too many chunks" : "a PNG without its end";
  return false;
}

std::shared_ptr<Image> decodeMoviePng(std::string_view png, int width, int height, std::string& error) {
  int w = 0, h = 0;
  if (!pngSize(png, w, h)) {
    error = "not a PNG";
    return nullptr;
  }
  if (!pngChunksFit(png, error)) return nullptr;
  if (w != width || h != height) {
    error = "PNG is " + std::to_string(w) + "x" + std::to_string(h) + ", declared " + std::to_string(width) + "x" +
            std::to_string(height);
    return nullptr;
  }
  // The common PNGs straight into ARGB; SDL_image (libpng) has the last word on the others.
  Image plain;
  if (readPlainPng(png, plain)) return std::make_shared<Image>(std::move(plain));
  SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
  if (!rw) {
    error = std::string("cannot read PNG: ") + SDL_GetError();
    return nullptr;
  }
  SDL_Surface* loaded = IMG_LoadTyped_RW(rw, 1, "PNG");
  if (!loaded) {
    error = std::string("PNG does not decode: ") + IMG_GetError();
    return nullptr;
  }
  auto img = imageFromSurface(loaded, error);
  if (img && (img->width != width || img->height != height)) {
    error = "PNG decoded to another size";
    return nullptr;
  }
  return img;
}

std::string encodePng(const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
    return {};
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(image.pixels.data()), image.width,
                                                      image.height, 32, image.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return {};
  std::string out;
  SDL_RWops* rw = SDL_AllocRW();
  if (rw) {
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = StringSink::size;
    rw->seek = StringSink::seek;
    rw->read = StringSink::read;
    rw->write = StringSink::write;
    rw->close = StringSink::close;
    rw->hidden.unknown.data1 = &out;
    if (IMG_SavePNG_RW(s, rw, 1) != 0) out.clear();
  }
  SDL_FreeSurface(s);
  return out;
}

}  // namespace kh
