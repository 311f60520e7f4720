// Loads a picture file (PNG, JPEG) into an Image; the completion arrives as a loop event.
// A file that holds no picture, one larger than kMaxPictureSide a side (read from its
// header before anything is decoded), or one that is not whole (a JPEG without its end
// marker, a PNG whose checksums fail) completes with an error and no image.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/media/image.h"

struct SDL_Surface;

namespace kh {

class EventLoop;

// An image of the surface's pixels as ARGB; frees the surface. nullptr and error when it
// cannot be converted.
std::shared_ptr<Image> imageFromSurface(SDL_Surface* loaded, std::string& error);
// Picture files are read whole before they are decoded; larger ones are refused unread.
inline constexpr std::uint64_t kMaxPictureFileBytes = 64ull << 20;

// Decodes a picture file now; nullptr and error on failure.
std::shared_ptr<Image> decodePicture(const std::filesystem::path& file, std::string& error);

class PictureLoader {
 public:
  using Done = std::function<void(std::shared_ptr<const Image> image, const std::string& error)>;
  // Has every worker thread free what SDL keeps for it as the thread ends.
  explicit PictureLoader(EventLoop& loop);
  ~PictureLoader();
  // Starts a load; a later load or unload() drops the completion of an earlier one.
  void load(const std::filesystem::path& file, Done done);
  // The same for a picture already decoded from its file (by a check that decoded it):
  // it completes as a later event, as a load does.
  void show(std::shared_ptr<const Image> image, Done done);
  // Drops what it holds and any load in flight.
  void unload();
  std::shared_ptr<const Image> content() const { return content_; }

 private:
  void complete(std::shared_ptr<const Image> image, std::string error, Done done);
  EventLoop& loop_;
  std::shared_ptr<const Image> content_;
  std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

}  // namespace kh
