#include "platform/media/picture_loader.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/loop/event_loop.h"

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

std::shared_ptr<Image> decodePicture(const std::filesystem::path& file, std::string& error) {
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (!loaded) {
    error = std::string("not a picture: ") + IMG_GetError();
    return nullptr;
  }
  return imageFromSurface(loaded, error);
}

PictureLoader::~PictureLoader() { ++*generation_; }

void PictureLoader::load(const std::filesystem::path& file, Done done) {
  int gen = ++*generation_;
  std::string error;
  std::shared_ptr<const Image> img = decodePicture(file, error);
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
