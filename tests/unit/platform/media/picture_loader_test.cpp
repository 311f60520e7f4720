// Pictures outside movies (the banner): PNG and JPEG files made by SDL_image, files whose
// header claims a picture past the side cap, which are refused from the header before
// anything is decoded (a 249 KB banner once decoded to 16000 x 16000 at every start), and
// files whose end is missing.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <functional>

#include "platform/base/files.h"
#include "platform/loop/event_loop.h"
#include "platform/media/picture_header.h"
#include "platform/media/picture_loader.h"
#include "support/temp_dir.h"

namespace kh {
namespace {

namespace fs = std::filesystem;

// A picture of w x h written by SDL_image as PNG or JPEG.
std::string made(int w, int h, bool png) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  EXPECT_TRUE(s) << SDL_GetError();
  if (!s) return {};
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 200, 120, 40));
  test::TempDir dir("pic");
  const fs::path file = dir / "p";
  EXPECT_EQ(png ? IMG_SavePNG(s, file.c_str()) : IMG_SaveJPG(s, file.c_str(), 90), 0) << IMG_GetError();
  SDL_FreeSurface(s);
  std::string error;
  return files::readAll(file, error).value_or("");
}

void putBe16(std::string& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>((v >> 8) & 0xff);
  b[at + 1] = static_cast<char>(v & 0xff);
}

// The same JPEG with its frame header claiming w x h.
std::string jpegClaiming(std::string jpeg, std::uint32_t w, std::uint32_t h) {
  for (std::size_t at = 2; at + 9 < jpeg.size();) {
    const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
    const std::size_t length =
        (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
    if (marker == 0xC0 || marker == 0xC2) {
      putBe16(jpeg, at + 5, h);
      putBe16(jpeg, at + 7, w);
      return jpeg;
    }
    at += 2 + length;
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// The same PNG with its header claiming w x h (the chunk's checksum is not looked at
// before the size is).
std::string pngClaiming(std::string png, std::uint32_t w, std::uint32_t h) {
  putBe16(png, 16, w >> 16), putBe16(png, 18, w & 0xffff);
  putBe16(png, 20, h >> 16), putBe16(png, 22, h & 0xffff);
  return png;
}

TEST(Pictures, SizeComesFromTheHeaderAndPastTheCapNothingIsDecoded) {
  const std::string png = made(40, 30, true), jpeg = made(40, 30, false);
  struct Case {
    const char* what;
    std::function<std::string()> bytes;
    int width;        // 0: refused
    const char* why;  // part of the reason when refused
  };
  const Case cases[] = {
      {"a PNG", [&] { return png; }, 40, ""},
      {"a JPEG", [&] { return jpeg; }, 40, ""},
      {"a PNG at the cap", [] { return made(kMaxPictureSide, 2, true); }, kMaxPictureSide, ""},
      {"a JPEG one past the cap", [] { return made(kMaxPictureSide + 1, 8, false); }, 0, "4097x8, larger than 4096"},
      {"a PNG claiming 16000 x 16000", [&] { return pngClaiming(png, 16000, 16000); }, 0, "16000x16000, larger"},
      {"a JPEG claiming 16000 x 16000", [&] { return jpegClaiming(jpeg, 16000, 16000); }, 0, "16000x16000, larger"},
      {"a JPEG of no height", [&] { return jpegClaiming(jpeg, 40, 0); }, 0, "a JPEG of no size"},
      {"a JPEG cut before its frame header", [&] { return jpeg.substr(0, 20); }, 0, "without a frame header"},
      // A copy whose end never reached the disk (cut short, or zeros where its tail was)
      // is refused, not shown with grey where the rest should be.
      {"a JPEG without its end marker", [&] { return jpeg.substr(0, jpeg.size() - 2); }, 0, "cut short"},
      {"a JPEG cut in its image data", [&] { return jpeg.substr(0, jpeg.size() - 40); }, 0, "cut short"},
      {"a JPEG whose tail is zeros", [&] { return jpeg.substr(0, jpeg.size() - 40) + std::string(40, '\0'); }, 0,
       "cut short"},
      {"a JPEG with bytes after its end", [&] { return jpeg + "trailing"; }, 40, ""},
      {"a PNG cut short", [&] { return png.substr(0, png.size() - 20); }, 0, "not a picture"},
      {"a PNG whose tail is zeros", [&] { return png.substr(0, png.size() - 20) + std::string(20, '\0'); }, 0,
       "not a picture"},
      {"a PNG's name on JPEG bytes", [&] { return png.substr(0, 33) + jpeg; }, 0, "not a picture"},
      {"a GIF", [] { return std::string("GIF89a\x28\x00\x1e\x00\x80\x00\x00", 13); }, 0, "neither a PNG nor a JPEG"},
      {"a page of text", [] { return std::string("<html>502 Bad Gateway</html>"); }, 0, "neither a PNG nor a JPEG"},
      {"nothing", [] { return std::string(); }, 0, "neither a PNG nor a JPEG"},
  };
  test::TempDir dir("pics");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    ASSERT_TRUE(files::writeAtomic(dir / "banner.jpg", c.bytes(), error)) << error;
    auto img = decodePicture(dir / "banner.jpg", error);
    if (c.width) {
      ASSERT_TRUE(img) << error;
      EXPECT_EQ(img->width, c.width);
      EXPECT_EQ(img->pixels.size(), static_cast<std::size_t>(img->width) * img->height);
    } else {
      EXPECT_FALSE(img);
      EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
  }
  std::string error;
  EXPECT_FALSE(decodePicture(dir / "missing.jpg", error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

// The loader hands the result over as a later event, and a refused file as an error.
TEST(Pictures, TheLoaderCompletesLaterWithTheImageOrTheReason) {
  test::TempDir dir("pics");
  std::string error;
  ASSERT_TRUE(files::writeAtomic(dir / "big.png", pngClaiming(made(8, 8, true), 16000, 16000), error));
  VirtualClock clock;
  EventLoop loop(clock, 30);
  PictureLoader loader(loop);
  std::string reason = "none yet";
  bool image = true;
  loader.load(dir / "big.png", [&](std::shared_ptr<const Image> img, const std::string& why) {
    image = img != nullptr;
    reason = why;
  });
  EXPECT_EQ(reason, "none yet");
  loop.drain();
  EXPECT_FALSE(image);
  EXPECT_NE(reason.find("larger than 4096 a side"), std::string::npos) << reason;
  EXPECT_FALSE(loader.content());
}

}  // namespace
}  // namespace kh
