// Placeholder pictures of our own: a soft gradient sky with a sun, bubbles and hills, and
// an optional label on a light panel. The style number picks the colours and layout, so
// two pictures made with different styles are easy to tell apart.
#pragma once
#include <string>

namespace kh::studio {

// The sides a picture may have, in pixels.
inline constexpr int kMinPictureSide = 16, kMaxPictureSide = 8192;

struct PictureRequest {
  std::string outPath;  // .jpg / .jpeg (JPEG) or .png (PNG)
  int width = 1024;
  int height = 768;
  std::string label;  // drawn when not empty and the font is there
  int style = 0;
};

bool makePicture(const PictureRequest& request, std::string& error);

// A stable style number for a text, used when no style is given.
int styleForText(const std::string& text);

}  // namespace kh::studio
