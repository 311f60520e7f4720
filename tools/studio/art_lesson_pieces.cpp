#include "tools/studio/art_lesson_pieces.h"

#include <algorithm>
#include <cstdint>

#include "tools/studio/art_pieces.h"

namespace kh::studio::art {

namespace {

const Rgba kWhite = hex(0xffffff);

struct TileLook {
  std::uint32_t top, bottom;  // the body's gradient
};

// A rounded tile with a drop shadow and a white rim; its badge disc at the right end, where
// a Persian reader starts.
void tileBody(Canvas& c, const TileLook& look, float& discX, float& discY, float& discR) {
  const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  const float rad = h * 0.32f;
  c.roundBox(2, 5, w - 4, h - 6, rad, withAlpha(hex(0x000000), 0.3f));
  c.roundBox(2, 2, w - 4, h - 6, rad, kWhite);
  c.roundBoxGradient(5, 5, w - 10, h - 12, rad - 3, hex(look.top), hex(look.bottom));
  discR = (h - 6) * 0.36f;
  discX = w - 5 - (h - 6) / 2;
  discY = 2 + (h - 6) / 2;
  c.disc(discX, discY + 1.5f, discR, withAlpha(hex(0x000000), 0.2f));
  c.disc(discX, discY, discR, kWhite);
}

// Play: a triangle pointing right in the disc.
void playMark(Canvas& c, float x, float y, float r, const Rgba& col) {
  c.polygon({{x - r * 0.32f, y - r * 0.5f}, {x - r * 0.32f, y + r * 0.5f}, {x + r * 0.55f, y}}, col);
}

// A pencil lying from bottom left to top right: body, wooden tip and lead.
void pencilMark(Canvas& c, float x, float y, float r, const Rgba& col) {
  const float d = r * 0.7071f;
  const Pt a{x - d * 0.78f, y + d * 0.78f}, b{x + d * 0.55f, y - d * 0.55f};
  c.stroke(a.x + r * 0.08f, a.y - r * 0.08f, b.x, b.y, r * 0.36f, col);
  const float t = r * 0.2f;
  c.polygon({{a.x - r * 0.1f, a.y + r * 0.1f},
             {a.x - t * 0.2f + r * 0.18f, a.y - t - r * 0.02f},
             {a.x + t + r * 0.02f, a.y + t * 0.2f - r * 0.18f}},
            hex(0xf2c48a));
  c.disc(a.x - r * 0.04f, a.y + r * 0.04f, r * 0.07f, hex(0x303040));
  c.stroke(b.x, b.y, b.x + r * 0.14f, b.y - r * 0.14f, r * 0.36f, hex(0xff8fa0));
}

// A round flask: the experiment of an az item.
void flaskMark(Canvas& c, float x, float y, float r, const Rgba& col) {
  c.roundBox(x - r * 0.16f, y - r * 0.62f, r * 0.32f, r * 0.5f, r * 0.06f, col);
  c.disc(x, y + r * 0.2f, r * 0.46f, col);
  c.disc(x, y + r * 0.24f, r * 0.3f, withAlpha(kWhite, 0.55f));
  c.disc(x + r * 0.08f, y + r * 0.3f, r * 0.08f, col);
}

// A pill with an arrow at its pointing end: pointing left (forward in a right-to-left
// book) or right; the page it leads to is written beside the arrow.
void pageArrow(Canvas& c, bool left, std::uint32_t colour) {
  const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  const float rad = h * 0.45f;
  c.roundBox(3, 7, w - 6, h - 9, rad, withAlpha(hex(0x000000), 0.35f));
  c.roundBox(3, 3, w - 6, h - 9, rad, kWhite);
  c.roundBoxGradient(7, 7, w - 14, h - 17, rad - 4, lighter(hex(colour), 0.3f), darker(hex(colour), 0.15f));
  const float cy = 3 + (h - 9) / 2, s = h * 0.3f;
  const float cx = left ? 3 + (h - 9) / 2 + 4 : w - 3 - (h - 9) / 2 - 4;
  const float d = left ? -1.0f : 1.0f;
  c.polygon({{cx + d * s, cy},
             {cx + d * s * 0.05f, cy - s * 0.85f},
             {cx + d * s * 0.05f, cy - s * 0.34f},
             {cx - d * s * 0.95f, cy - s * 0.34f},
             {cx - d * s * 0.95f, cy + s * 0.34f},
             {cx + d * s * 0.05f, cy + s * 0.34f},
             {cx + d * s * 0.05f, cy + s * 0.85f}},
            kWhite);
}

// A star badge of the lesson pages, frame 1 to 5: no grade (four pale stars), then one to
// four gold stars, filled from the right as a Persian reader counts them: the app's star
// strip of the same frame, mirrored (each star is mirror-symmetric).
void badge(Canvas& c, int frame) {
  Canvas strip(c.width(), c.height());
  // Always painted: frame is 1 to 5, each a frame of the star strip.
  (void)paintArt("star#" + std::to_string(frame), strip);
  const kh::Image img = strip.toImage();
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const std::uint32_t px = img.pixels[static_cast<std::size_t>(y) * img.width + x];
      const float alpha = static_cast<float>(px >> 24) / 255.0f;
      if (alpha > 0) c.blend(img.width - 1 - x, y, hex(px & 0xffffff, alpha), 1.0f);
    }
}

}  // namespace

bool paintLessonArt(const std::string& key, Canvas& c) {
  const std::string base = key.substr(0, key.find('#'));
  float x = 0, y = 0, r = 0;
  if (base == "item_animation") {
    tileBody(c, {0xc8eeff, 0x7ccaf6}, x, y, r);
    playMark(c, x, y, r, hex(0x1f7fd0));
  } else if (base == "item_exercise") {
    tileBody(c, {0xffecb0, 0xffb848}, x, y, r);
    pencilMark(c, x, y, r, hex(0xe0701a));
  } else if (base == "item_az") {
    tileBody(c, {0xd4f6c8, 0x8ad67e}, x, y, r);
    flaskMark(c, x, y, r, hex(0x2f9a4a));
  } else if (base == "badge") {
    badge(c, std::clamp(frameOf(key), 1, 5));
  } else if (base == "page_next") {
    pageArrow(c, /*left=*/true, 0x8a62e0);
  } else if (base == "page_prev") {
    pageArrow(c, /*left=*/false, 0x5a7ae0);
  } else {
    return false;
  }
  return true;
}

}  // namespace kh::studio::art
