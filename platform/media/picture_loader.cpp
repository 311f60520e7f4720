#include "platform/media/picture_loader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <mutex>

#include "platform/base/files.h"
#include "platform/loop/event_loop.h"
#include "platform/loop/worker.h"
#include "platform/media/picture_header.h"
#include "platform/media/png_reader.h"

namespace kh {

std::shared_ptr<Image> imageFromSurface(SDL_Surface* loaded, std::string& error) {
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!argb) {
    error = std::string("cannot convert picture: ") + SDL_GetError();
    return nullptr;
  }
  auto img = std::make_shared<Image>();
  img->width = argb->w;
  img->height = argb->h;
  img->pixels.resize(static_cast<std::size_t>(argb->w) * static_cast<std::size_t>(argb->h));
  SDL_LockSurface(argb);
  for (int row = 0; row < argb->h; ++row) {
    const auto* src = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                             static_cast<std::ptrdiff_t>(row) * argb->pitch);
    std::copy(src, src + argb->w, img->pixels.begin() + static_cast<std::ptrdiff_t>(row) * argb->w);
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return img;
}

namespace {
// SDL keeps per-thread state (the error text a failed picture check leaves) for threads it
// did not create, and frees it only when asked: every worker thread asks as it ends.
void cleanUpSdlAtWorkerExit() {
  static std::once_flag once;
  std::call_once(once, [] { Worker::addThreadExitHook([] { SDL_TLSCleanup(); }); });
}
}  // namespace

std::shared_ptr<Image> decodePicture(const std::filesystem::path& file, std::string& error) {
  cleanUpSdlAtWorkerExit();
  auto bytes = files::readAll(file, error, kMaxPictureFileBytes);
  if (!bytes) return nullptr;
  // The size comes from the header, before anything is decoded: a small file can claim a
  // picture of gigabytes, which would hold the event thread for seconds at every start.
  const auto header = readPictureHeader(*bytes, error);
  if (!header) {
    error = "not a picture: " + error;
    return nullptr;
  }
  if (header->width > static_cast<std::uint32_t>(kMaxPictureSide) ||
      header->height > static_cast<std::uint32_t>(kMaxPictureSide)) {
    error = "a picture of " + std::to_string(header->width) + "x" + std::to_string(header->height) + ", larger than " +
            std::to_string(kMaxPictureSide) + " a side";
    return nullptr;
  }
  if (header->format == PictureFormat::jpeg && !jpegReachesItsEnd(*bytes)) {
    error = "not a picture: a JPEG cut short (no end marker)";
    return nullptr;
  }
  // The common PNGs straight into ARGB (libdeflate, several times libpng's speed); SDL_image
  // has the last word on the others.
  if (header->format == PictureFormat::png) {
    auto plain = std::make_shared<Image>();
    if (readPlainPng(*bytes, *plain)) return plain;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
  if (!rw) {
    error = std::string("cannot read picture: ") + SDL_GetError();
    return nullptr;
  }
  // The decoder of the format whose header was read, and no other.
  SDL_Surface* loaded = header->format == PictureFormat::png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
  SDL_RWclose(rw);
  if (!loaded) {
    error = std::string("not a picture: ") + IMG_GetError();
    return nullptr;
  }
  if (static_cast<std::uint32_t>(loaded->w) != header->width ||
      static_cast<std::uint32_t>(loaded->h) != header->height) {
    SDL_FreeSurface(loaded);
    error = "a picture that decoded to another size than its header gives";
    return nullptr;
  }
  return imageFromSurface(loaded, error);
}

PictureLoader::PictureLoader(EventLoop& loop) : loop_(loop) { cleanUpSdlAtWorkerExit(); }

PictureLoader::~PictureLoader() { ++*generation_; }

void PictureLoader::load(const std::filesystem::path& file, Done done) {
  std::string error;
  std::shared_ptr<const Image> img = decodePicture(file, error);
  complete(std::move(img), std::move(error), std::move(done));
}

void PictureLoader::show(std::shared_ptr<const Image> image, Done done) {
  std::string error = image ? std::string() : "no picture";
  complete(std::move(image), std::move(error), std::move(done));
}

void PictureLoader::complete(std::shared_ptr<const Image> img, std::string error, Done done) {
  int gen = ++*generation_;
  std::weak_ptr<int> alive = generation_;
  loop_.post([this, alive, gen, img, error, done = std::move(done)] {
    auto g = alive.lock();
    if (!g || *g != gen) return;
    content_ = img;
    done(img, error);
  });
}

void PictureLoader::unload() {
  ++*generation_;
  content_.reset();
}

}  // namespace kh
