/*
 * Decodes the same bytes with the project's reader and with SDL_image, then compares size and
 * pixels. The comparison runs one way: the reader may decline a file that SDL_image loads, but may
 * not read one that SDL_image refuses.
 */
#include <SDL.h>
#include <SDL_image.h>

#include <vector>

#include "fuzz_checks.h"
#include "platform/media/png_reader.h"

namespace kh::fuzz {

std::vector<std::uint32_t> pixelsBySdlImage(std::string_view png, int& w, int& h) {
  SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
  // The 1 hands the stream over to SDL_image, which closes it on failure as well.
  SDL_Surface* s = rw ? IMG_LoadTyped_RW(rw, 1, "PNG") : nullptr;
  if (!s) return {};
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  std::vector<std::uint32_t> px;
  if (!argb) return px;
  w = argb->w;
  h = argb->h;
  for (int y = 0; y < argb->h; ++y) {
    // The pitch is in bytes and may include padding after the pixels, so each row is found through
    // a byte pointer.
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                             static_cast<std::ptrdiff_t>(y) * argb->pitch);
    px.insert(px.end(), row, row + argb->w);
  }
  SDL_FreeSurface(argb);
  return px;
}

std::string checkPng(std::string_view png) {
  Image img;
  if (!readPlainPng(png, img)) {
    if (img.width || img.height || !img.pixels.empty()) return "declined, but left an image behind";
    return {};
  }
  if (img.width < 1 || img.height < 1 || img.width > kMaxPictureSide || img.height > kMaxPictureSide)
    return "read a picture of " + std::to_string(img.width) + "x" + std::to_string(img.height);
  if (img.pixels.size() != static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height))
    return "read " + std::to_string(img.pixels.size()) + " pixels for " + std::to_string(img.width) + "x" +
           std::to_string(img.height);
  int w = 0, h = 0;
  const auto want = pixelsBySdlImage(png, w, h);
  if (want.empty()) return std::string("read here, but SDL_image refuses it: ") + IMG_GetError();
  // Once the sizes agree, both pixel lists hold width times height values, so the loop below can
  // index either one.
  if (w != img.width || h != img.height)
    return "read here as " + std::to_string(img.width) + "x" + std::to_string(img.height) + ", by SDL_image as " +
           std::to_string(w) + "x" + std::to_string(h);
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] == img.pixels[i]) continue;
    // A clear pixel is clear whatever colour it keeps.
    if ((want[i] >> 24) == 0 && (img.pixels[i] >> 24) == 0) continue;
    return "pixel " + std::to_string(i) + " is " + std::to_string(img.pixels[i]) + " here, " + std::to_string(want[i]) +
           " by SDL_image";
  }
  return {};
}

}  // namespace kh::fuzz
