// ink_sides FILE.png: where the ink of a page's screenshot lies. The background is the
// colour of the top-left pixel; ink is any pixel clearly apart from it. Rows of ink that
// touch (gaps of up to 3 blank rows, such as the dots under a line) form one line of text.
// Prints, for the lines: how many there are, how many end within 8 px of the rightmost ink
// and how many begin within 8 px of the leftmost ink, the leftmost and rightmost ink
// columns and the picture's width:
//   lines=N right_aligned=R left_aligned=L left=X0 right=X1 width=W
// Exits 1 on a file it cannot read.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Line {
  int left;
  int right;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ink_sides FILE.png\n");
    return 2;
  }
  SDL_Surface* loaded = IMG_Load(argv[1]);
  if (!loaded) {
    std::fprintf(stderr, "ink_sides: %s\n", IMG_GetError());
    return 1;
  }
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!s) return 1;
  auto pixel = [&](int x, int y) {
    const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const auto bg = pixel(0, 0);
  auto ink = [&](int x, int y) {
    const auto c = pixel(x, y);
    return std::abs(c[0] - bg[0]) + std::abs(c[1] - bg[1]) + std::abs(c[2] - bg[2]) > 96;
  };

  std::vector<Line> lines;
  int blank = 1000;
  for (int y = 0; y < s->h; ++y) {
    int l = -1, r = -1;
    for (int x = 0; x < s->w; ++x)
      if (ink(x, y)) {
        if (l < 0) l = x;
        r = x;
      }
    if (l < 0) {
      ++blank;
      continue;
    }
    if (blank > 3 || lines.empty()) lines.push_back({l, r});
    else lines.back() = {std::min(lines.back().left, l), std::max(lines.back().right, r)};
    blank = 0;
  }
  int left = s->w, right = -1;
  for (const Line& ln : lines) {
    left = std::min(left, ln.left);
    right = std::max(right, ln.right);
  }
  int rightAligned = 0, leftAligned = 0;
  for (const Line& ln : lines) {
    if (ln.right >= right - 8) ++rightAligned;
    if (ln.left <= left + 8) ++leftAligned;
  }
  std::printf("lines=%zu right_aligned=%d left_aligned=%d left=%d right=%d width=%d\n", lines.size(), rightAligned,
              leftAligned, left, right, s->w);
  SDL_FreeSurface(s);
  return 0;
}
