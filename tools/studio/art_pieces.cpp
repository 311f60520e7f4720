/*
 * Turns an art key such as "planet3", "bg_book2" or "star#4" into a picture, drawn with shapes,
 * gradients and glows on a canvas the caller has already sized. paintArt turns away a bad frame
 * number, offers the key to the lesson pages' painter, then tries skies, planets and a chain of
 * exact names; false means that nobody knew the key. The helpers before it each add one motif over
 * what is already there, so the order of calls is the stacking order: shadow, body, rim, then
 * symbol. Skies draw their random numbers from a generator seeded by the key, so repainting one at
 * the same size repeats it.
 */
#include "tools/studio/art_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tools/studio/art_lesson_pieces.h"
#include "tools/studio/whole_number.h"

namespace kh::studio::art {

namespace {

// Needed only for the question mark of helpbt; the other symbols are built from strokes, discs and
// polygons and need no font.
const char* kBold = "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf";
const Rgba kWhite = hex(0xffffff);
const float kPi = static_cast<float>(M_PI);

// Planet colours, also used to tint each book's backgrounds.
const std::uint32_t kPlanetBase[8] = {0xf0a030, 0x3aa0d8, 0x9b6ad8, 0xe0604a, 0x3cba7a, 0xf07aa8, 0xf2cf3a, 0x5ad6d0};
// Read with the same index as kPlanetBase: the other end of the stripes, the sea of planet 5 and
// the small spots of planet 7.
const std::uint32_t kPlanetSecond[8] = {0xffd27a, 0x1c5fa0, 0xd7b4ff, 0x8a2a20, 0x2f7fd0, 0xffc1d8, 0xc98a1a, 0xd8fbff};

// A linear congruential generator whose whole state is s. Unsigned overflow wraps at 2^32, which
// serves as the modulus, so equal seeds give equal sequences.
struct Lcg {
  std::uint32_t s;
  float next() {
    s = s * 1664525u + 1013904223u;
    // Drops the low 8 bits, the least random ones in such a generator, and scales the other 24. A
    // float holds 24 bits exactly, so the largest result is 16777215 / 16777216 and 1 is never
    // reached.
    return static_cast<float>(s >> 8) / 16777216.0f;
  }
};

// The number a key spells after its prefix ("planet3" -> 3); 0 when it has another prefix
// or anything but a number after it.
int numberAfter(const std::string& key, const std::string& prefix) {
  // rfind from position 0 can match only at the start, so this is a "starts with" test.
  if (key.rfind(prefix, 0) != 0) return 0;
  return wholeNumber(std::string_view(key).substr(prefix.size())).value_or(0);
}

// True when a light of this reach around (x, y) would touch one of the areas.
bool touches(const std::vector<Area>& areas, float x, float y, float reach) {
  // Each area is grown by reach on its four sides and the centre is tested against that box. With
  // x 100, w 50 and reach 10, a centre at 91 touches and one at 90 does not. Near a corner the box
  // is wider than the true round distance, so a light that would just miss is refused too.
  for (const Area& a : areas)
    if (x > a.x - reach && x < a.x + a.w + reach && y > a.y - reach && y < a.y + a.h + reach) return true;
  return false;
}

// Stars and twinkles over the sky, none of them within keepClear. A star left out still
// takes its random numbers, so the rest of the sky stays as it was.
void starField(Canvas& c, std::uint32_t seed, int count, const std::vector<Area>& keepClear) {
  Lcg r{seed};
  float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  for (int i = 0; i < count; ++i) {
    // Multiplying two draws favours small values: sizes run from 0.6 to just under 2.8, with most
    // near the low end.
    float x = r.next() * w, y = r.next() * h, size = 0.6f + r.next() * r.next() * 2.2f;
    float bright = 0.45f + r.next() * 0.55f;
    Rgba col = mix(kWhite, hex(r.next() > 0.5f ? 0xbfd8ff : 0xfff1c4), r.next() * 0.6f);
    // Size passes 1.8 once the product of the two draws exceeds about 0.545, which is roughly one
    // star in eight.
    const bool glows = size > 1.8f;
    // The reach follows what would be painted: the glow's radius, or the disc plus a pixel for its
    // soft edge. The test has to stay below all the draws of this star, or skipping one would
    // shift every later star.
    if (touches(keepClear, x, y, glows ? size * 5 : size + 1)) continue;
    if (glows) c.glow(x, y, size * 5, withAlpha(col, 0.25f * bright));
    c.disc(x, y, size, withAlpha(col, bright));
  }
  // A few twinkles: four-pointed sparkles.
  for (int i = 0; i < count / 40; ++i) {
    // The loop count is an integer division: 170 stars bring 4 sparkles, 90 bring 2.
    float x = r.next() * w, y = r.next() * h, s = 6 + r.next() * 8;
    if (touches(keepClear, x, y, s * 1.6f)) continue;
    c.glow(x, y, s * 1.6f, withAlpha(kWhite, 0.3f));
    c.polygon(starPoints(x, y, s, s * 0.18f, 4, 0), withAlpha(kWhite, 0.9f));
  }
}

// A sky of one of the backgrounds (bg_start, bg_intro, bg_menu, bg_player, bg_report,
// bg_bookN, bg_lessonN); false, painting nothing, for any other key.
bool background(Canvas& c, const std::string& key, const std::vector<Area>& keepClear) {
  float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  Rgba top = hex(0x0b1036), bottom = hex(0x3a1f6e);
  std::uint32_t seed = 7;
  // The number of the book or lesson, and at the same time the flag for a tinted sky: 0 means a
  // fixed one.
  int tint = 0;
  bool lesson = false;
  if (key == "bg_start") {
    top = hex(0x101a4a), bottom = hex(0x5a2a86), seed = 11;
  } else if (key == "bg_intro") {
    top = hex(0x07203a), bottom = hex(0x1d6a7a), seed = 13;
  } else if (key == "bg_menu") {
    top = hex(0x070b2a), bottom = hex(0x2a1560), seed = 17;
  } else if (key == "bg_player") {
    top = hex(0x05060f), bottom = hex(0x15163a), seed = 19;
  } else if (key == "bg_report") {
    top = hex(0x2a0f4a), bottom = hex(0x7a3a6a), seed = 23;
  } else if ((tint = numberAfter(key, "bg_book")) > 0 || (tint = numberAfter(key, "bg_lesson")) > 0) {
    // Either prefix leads here with its number already in tint, so the key is looked at again to
    // tell a lesson from a book. A lesson takes more of the planet's colour than its book does.
    lesson = key.rfind("bg_lesson", 0) == 0;
    // Numbers start at 1 and the colours repeat after eight: 1 and 9 both take entry 0.
    Rgba p = hex(kPlanetBase[(tint - 1) % 8]);
    top = mix(hex(0x0a0e30), p, lesson ? 0.25f : 0.12f);
    bottom = mix(hex(0x2a1a5a), p, lesson ? 0.55f : 0.4f);
    // Book 1 gets 107, lesson 1 gets 110 and book 2 gets 114. Steps of 7 with an offset of 3 never
    // meet, so no book shares its stars with a lesson.
    seed = static_cast<std::uint32_t>(100 + tint * 7 + (lesson ? 3 : 0));
  } else {
    return false;
  }
  c.verticalGradient(top, bottom);
  // Soft nebulae.
  Lcg r{seed * 31};
  // The nebulae have a generator of their own, so changing how many numbers they draw leaves the
  // stars where they are.
  for (int i = 0; i < 3; ++i) {
    Rgba neb = i == 0 ? hex(0xff6fb5) : i == 1 ? hex(0x5ab8ff) : hex(0x9a7bff);
    if (tint) neb = mix(neb, hex(kPlanetBase[(tint - 1) % 8]), 0.6f);
    c.glow(r.next() * w, r.next() * h, 220 + r.next() * 260, withAlpha(neb, 0.16f));
  }
  // Only stars and twinkles respect keepClear; the nebulae and the planets are painted whatever it
  // holds.
  starField(c, seed, key == "bg_player" ? 90 : 170, keepClear);
  if (tint && !lesson) {
    // The book's planet rising in a corner.
    Rgba p = hex(kPlanetBase[(tint - 1) % 8]);
    c.glow(w - 60, h + 40, 360, withAlpha(p, 0.35f));
    // The centre lies 60 pixels below the bottom edge, so with radius 230 the planet rises 170
    // pixels into view. These are fixed pixels, not shares of the canvas.
    c.discGradient(w - 60, h + 60, 230, withAlpha(lighter(p, 0.2f), 0.85f), withAlpha(darker(p, 0.5f), 0.85f));
  }
  if (key == "bg_start" || key == "bg_intro") {
    c.glow(w / 2, h / 2, 420, withAlpha(hex(0xffd9a0), 0.18f));
    // A little planet with a ring under the title.
    float cx = w / 2, cy = h * 0.3f;
    c.glow(cx, cy, 150, withAlpha(hex(0xffb45a), 0.35f));
    c.discGradient(cx, cy, 70, hex(0xffd27a), hex(0xd0622a));
    // The ring is a circle flattened to a quarter of its height. The band where e runs from 95 to
    // 115 is 20 pixels thick at the sides but only 5 at the top and bottom, and it fits the box of
    // 130 by 40 around the centre.
    c.paint(
        cx - 130, cy - 40, cx + 130, cy + 40,
        [=](float x, float y) {
          float e = std::hypot((x - cx) / 1.0f, (y - cy) / 0.25f);
          // A distance of 0.5 or more leaves a pixel unpainted, so returning 10 cuts the ring away
          // here.
          if (y < cy && std::hypot(x - cx, y - cy) < 70) return 10.0f;  // behind the planet
          return std::abs(e - 105) - 10;
        },
        [](float, float) { return withAlpha(hex(0xfff0c8), 0.85f); });
  }
  return true;
}

// Paints planet n in layers whose order matters: halo, far half of the ring, globe, rim, near half
// of the ring. That is what makes the ring pass behind and then in front. Colours repeat after
// eight, but the ring and the surface are chosen by n itself, so planet 9 is a plain globe in
// planet 1's colours.
void planet(Canvas& c, int n) {
  float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  float cx = w / 2, cy = h / 2;
  int i = (n - 1) % 8;
  bool ringed = n == 1 || n == 4 || n == 6 || n == 8;
  // A ringed globe is smaller to leave room: the ring's outer edge is at 0.30 * 1.62 = 0.486 of
  // the short side, just inside the half available.
  float r = std::min(w, h) * (ringed ? 0.30f : 0.41f);
  Rgba base = hex(kPlanetBase[i]), second = hex(kPlanetSecond[i]);
  float tilt = n == 4 ? 0.18f : n == 6 ? -0.15f : 0.08f;
  float ringIn = r * 1.3f, ringOut = r * 1.62f, ringFlat = 0.32f;
  Rgba ringCol = n == 1 ? hex(0xfff0c0) : n == 4 ? hex(0xffb090) : n == 6 ? hex(0xfff0ff) : hex(0xbff8ff);
  // The distance to one half of the tilted ring; front picks which half.
  auto ringSdf = [=](float x, float y, bool front) {
    float dx = x - cx, dy = y - cy;
    // Turns the pixel into the ring's own axes, rx along its length and ry across it. ringColour
    // repeats this turn, so both must change together.
    float rx = dx * std::cos(tilt) + dy * std::sin(tilt), ry = -dx * std::sin(tilt) + dy * std::cos(tilt);
    // y grows downwards, so ry >= 0 is the lower, nearer half. Each pixel belongs to exactly one
    // half, which keeps the translucent ring from being laid twice along the seam.
    if (front != (ry >= 0)) return 10.0f;
    float e = std::hypot(rx, ry / ringFlat);
    // Negative between the two edges. One pixel changes e by 1 along the ring but by about 3
    // across it, so the factor 0.32 * 1.6 = 0.51 is a middle value that keeps both edges
    // reasonably soft. With r 100 the edges are 130 and 162, and e = 146 gives about -8.
    return std::max(ringIn - e, e - ringOut) * ringFlat * 1.6f;
  };
  auto ringColour = [=](float x, float y) {
    float dx = x - cx, dy = y - cy;
    float rx = dx * std::cos(tilt) + dy * std::sin(tilt), ry = -dx * std::sin(tilt) + dy * std::cos(tilt);
    float e = std::hypot(rx, ry / ringFlat);
    // The sine runs through 18 radians from the inner to the outer edge, so the ring shows nearly
    // three light and dark bands.
    float band = 0.5f + 0.5f * std::sin((e - ringIn) / (ringOut - ringIn) * 18);
    return withAlpha(mix(ringCol, darker(ringCol, 0.35f), band * 0.6f), 0.9f);
  };
  // The halo stays inside the picture, so no square edge shows on the sky.
  c.glow(cx, cy, std::min(r * 1.75f, std::min(w, h) / 2 - 1), withAlpha(base, 0.35f));
  if (ringed)
    c.paint(
        0, 0, w, h, [&](float x, float y) { return ringSdf(x, y, false); }, ringColour);
  // Craters of the cratered planets, in disc coordinates.
  struct Crater {
    // Centre and radius in units of the planet's radius, with u to the right and v downwards:
    // {-0.35, -0.2, 0.2} lies up and to the left.
    float u, v, s;
  };
  const Crater craters[] = {
      {-0.35f, -0.2f, 0.2f}, {0.3f, 0.35f, 0.16f}, {0.1f, -0.5f, 0.1f}, {-0.1f, 0.5f, 0.12f}, {0.5f, -0.1f, 0.09f}};
  bool cratered = n == 2 || n == 4 || n == 8;
  bool striped = n == 1 || n == 3 || n == 6;
  bool spotted = n == 7;
  bool earth = n == 5;
  c.paint(
      cx - r, cy - r, cx + r, cy + r, [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; },
      [=](float x, float y) {
        float u = (x - cx) / r, v = (y - cy) / r;
        // The height of a unit sphere over this pixel, towards the viewer. Soft edge pixels lie
        // slightly outside the disc, where the root's argument would be negative and give NaN; the
        // clamp makes it 0.
        float z = std::sqrt(std::max(0.0f, 1 - u * u - v * v));
        Rgba col = base;
        if (striped) {
          // The bands follow v, and the inner sine shifts them by up to 0.8 radians, so they wave
          // instead of lying straight.
          float s = std::sin(v * 9 + std::sin(u * 3 + v * 2) * 0.8f);
          col = mix(base, second, 0.5f + 0.5f * s);
        }
        if (earth) {
          // Two sine patterns of different scale are added, and what rises above 0.25 becomes
          // land. The polar caps come afterwards because they cover land and sea alike.
          float land = std::sin(u * 4.1f + 1) * std::sin(v * 3.3f - 0.5f) + 0.45f * std::sin(u * 9 + v * 7);
          col = land > 0.25f ? hex(0x4fc060) : second;
          if (std::abs(v) > 0.82f) col = kWhite;
        }
        if (spotted) {
          float s = std::sin(u * 7) * std::sin(v * 6 + 1);
          if (s > 0.55f) col = second;
          // One large spot, tested last so that it lies over the small ones.
          if (std::hypot(u - 0.25f, v - 0.3f) < 0.18f) col = hex(0xe0702a);
        }
        if (cratered) {
          for (const auto& k : craters) {
            // The distance in crater radii: below 1 is the floor, and from 1 to 1.18 a bright rim.
            float d = std::hypot(u - k.u, v - k.v) / k.s;
            // Darkening falls off with the cube, giving a flat floor and steep walls: 0.7 at the
            // centre, still 0.61 halfway out and 0 at the edge.
            if (d < 1) col = mix(col, darker(base, 0.35f), 0.7f * (1 - d * d * d));
            else if (d < 1.18f) col = mix(col, lighter(base, 0.35f), 0.5f);
          }
        }
        // Light from the top left, with a soft highlight and a darker night side.
        float lam = std::max(0.0f, -0.5f * u - 0.55f * v + 0.67f * z);
        // The light direction (-0.5, -0.55, 0.67) has a length of almost exactly 1, so lam stays
        // within about 0 to 1 and shade within 0.4 to 1.1. The upper end can push a channel past
        // 1, hence the min calls in the next step.
        float shade = 0.4f + 0.7f * lam;
        Rgba lit{std::min(1.0f, col.r * shade), std::min(1.0f, col.g * shade), std::min(1.0f, col.b * shade), 1};
        // The high power keeps the highlight small: lam 0.95 leaves 0.29 and 0.9 only 0.08.
        float entry = std::pow(std::max(0.0f, lam), 24.0f);
        return lighter(lit, entry * 0.5f);
      });
  // A bright rim keeps the planet readable on dark skies.
  c.ring(cx, cy, r - 1.5f, 3, withAlpha(lighter(base, 0.5f), 0.5f));
  if (ringed)
    c.paint(
        0, 0, w, h, [&](float x, float y) { return ringSdf(x, y, true); }, ringColour);
  // A friendly little moon for the planets without rings.
  if (!ringed) {
    // The moon's centre is 1.27 r from the planet's, so a gap remains. Its right edge reaches 1.06
    // r, about 0.43 of the short side, and stays in the picture.
    float mx = cx + r * 0.95f, my = cy - r * 0.85f;
    c.discGradient(mx, my, r * 0.11f, hex(0xf4f4ff), hex(0xa0a4c8));
  }
}

// A round button: drop shadow, gradient body, white rim.
void roundButton(Canvas& c, std::uint32_t colour) {
  float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  // The margin makes room for the shadow, which sits 3 lower: at height 100, r is 46 and cy 49, so
  // the shadow ends at 98.
  float r = std::min(w, h) / 2 - 4, cx = w / 2, cy = h / 2 - 1;
  Rgba base = hex(colour);
  c.disc(cx, cy + 3, r, withAlpha(hex(0x000000), 0.35f));
  c.discGradient(cx, cy, r, lighter(base, 0.3f), darker(base, 0.2f));
  c.ring(cx, cy, r - 2, 4, withAlpha(kWhite, 0.95f));
  // Gloss on the upper half.
  c.paint(
      cx - r, cy - r, cx + r, cy,
      [=](float x, float y) { return std::hypot((x - cx) / 0.8f, (y - (cy - r * 0.45f)) / 0.45f) - r * 0.55f; },
      [](float, float) { return withAlpha(kWhite, 0.18f); });
}

// A rounded pill button.
void pillButton(Canvas& c, std::uint32_t colour) {
  float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  Rgba base = hex(colour);
  float rad = std::min(w, h) * 0.32f;
  c.roundBox(4, 7, w - 8, h - 9, rad, withAlpha(hex(0x000000), 0.35f));
  c.roundBoxGradient(4, 3, w - 8, h - 9, rad, lighter(base, 0.3f), darker(base, 0.15f));
  c.paint(
      4, 3, w - 4, h - 6,
      [=](float x, float y) {
        float cxx = w / 2, cyy = 3 + (h - 9) / 2;
        // Folds the four corners into one. qx and qy measure how far the pixel lies beyond the
        // straight part of each side; d is then the distance to the rounded outline, negative
        // inside.
        float qx = std::abs(x - cxx) - (w - 8) / 2 + rad, qy = std::abs(y - cyy) - (h - 9) / 2 + rad;
        float d = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - rad;
        // Turns the filled shape into a band from d = -4 to 0, a rim of 4 pixels inside the edge:
        // d = -1 gives -1, d = -5 gives 1.
        return std::abs(d + 2) - 2;
      },
      [](float, float) { return withAlpha(kWhite, 0.9f); });
}

// The tip is at cx - s and the tail ends at cx + 0.85 s, so s is nearly half the arrow's length.
void arrowLeft(Canvas& c, float cx, float cy, float s, const Rgba& col) {
  c.polygon({{cx - s, cy},
             {cx - s * 0.1f, cy - s * 0.8f},
             {cx - s * 0.1f, cy - s * 0.32f},
             {cx + s * 0.85f, cy - s * 0.32f},
             {cx + s * 0.85f, cy + s * 0.32f},
             {cx - s * 0.1f, cy + s * 0.32f},
             {cx - s * 0.1f, cy + s * 0.8f}},
            col);
}

// The outline of arrowLeft given a quarter turn; the tip is at cy + s because y grows downwards.
void arrowDown(Canvas& c, float cx, float cy, float s, const Rgba& col) {
  c.polygon({{cx, cy + s},
             {cx - s * 0.8f, cy + s * 0.1f},
             {cx - s * 0.32f, cy + s * 0.1f},
             {cx - s * 0.32f, cy - s * 0.85f},
             {cx + s * 0.32f, cy - s * 0.85f},
             {cx + s * 0.32f, cy + s * 0.1f},
             {cx + s * 0.8f, cy + s * 0.1f}},
            col);
}

void chevron(Canvas& c, float cx, float cy, float s, bool up, const Rgba& col) {
  float d = up ? -1.0f : 1.0f;
  // Up makes d -1, which puts the outer ends 0.45 s below cy and the meeting point 0.45 s above
  // it. Both strokes end at that point, where their round caps form the joint.
  c.stroke(cx - s, cy - d * s * 0.45f, cx, cy + d * s * 0.45f, s * 0.42f, col);
  c.stroke(cx + s, cy - d * s * 0.45f, cx, cy + d * s * 0.45f, s * 0.42f, col);
}

// A rim of the given width just inside the rounded box (x, y, bw, bh) with corner radius rad.
void roundRim(Canvas& c, float x, float y, float bw, float bh, float rad, float width, const Rgba& col) {
  // The box is a pixel larger on each side so that the soft outer edge is not cut off.
  c.paint(
      x - 1, y - 1, x + bw + 1, y + bh + 1,
      [=](float px, float py) {
        float qx = std::abs(px - (x + bw / 2)) - bw / 2 + rad, qy = std::abs(py - (y + bh / 2)) - bh / 2 + rad;
        float d = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - rad;
        // Measures from the middle of the rim, so it grows inwards only: with width 4, d = -2
        // gives -2, while d = 0 and d = -4 both give 0.
        return std::abs(d + width / 2) - width / 2;
      },
      [=](float, float) { return col; });
}

void panel(Canvas& c, std::uint32_t fill, float alpha, std::uint32_t border) {
  float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  // The corner radius grows with the panel up to 28: a short side of 80 gives 24, one of 200 stops
  // at 28.
  float rad = std::min(28.0f, std::min(w, h) * 0.3f);
  c.roundBox(3, 6, w - 6, h - 8, rad, withAlpha(hex(0x000000), 0.3f));
  // When alpha is below 1, the shadow painted before shows through the body and darkens it.
  c.roundBoxGradient(3, 3, w - 6, h - 8, rad, withAlpha(lighter(hex(fill), 0.15f), alpha), withAlpha(hex(fill), alpha));
  c.paint(
      0, 0, w, h,
      [=](float x, float y) {
        float cxx = w / 2, cyy = 3 + (h - 8) / 2;
        float qx = std::abs(x - cxx) - (w - 6) / 2 + rad, qy = std::abs(y - cyy) - (h - 8) / 2 + rad;
        float d = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - rad;
        return std::abs(d + 2.5f) - 2.5f;
      },
      [=](float, float) { return hex(border); });
}

void person(Canvas& c, float cx, float cy, float s, const Rgba& col) {
  c.disc(cx, cy - s * 0.45f, s * 0.3f, col);
  // Shoulders: the upper half of a disc.
  float by = cy + s * 0.6f, br = s * 0.58f;
  // The larger of two distances is the overlap of two shapes, here the disc and everything above
  // by, which gives a flat bottom. The shoulders start at cy + 0.02 s and the head ends at cy -
  // 0.15 s, which leaves a neck gap.
  c.paint(
      cx - br, by - br, cx + br, by,
      [=](float x, float y) { return std::max(std::hypot(x - cx, y - by) - br, y - by); },
      [&](float, float) { return col; });
}

// Gold stars fill from the left: 0 leaves all four pale, 4 makes them all gold.
void starBadge(Canvas& c, int filled) {
  float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  // The radius is a little under half a cell, so neighbours do not touch: at 160 by 44 the cells
  // are 40 wide and r is 18.4.
  float step = w / 4, r = std::min(step, h) * 0.46f;
  for (int i = 0; i < 4; ++i) {
    float cx = step * (static_cast<float>(i) + 0.5f), cy = h / 2 + 1;
    if (i < filled) {
      c.glow(cx, cy, r * 1.5f, withAlpha(hex(0xffd84a), 0.35f));
      c.star(cx, cy + 1.5f, r, r * 0.48f, withAlpha(hex(0x8a5a00), 0.6f));
      c.star(cx, cy, r, r * 0.48f, hex(0xffc21a));
      c.star(cx - r * 0.08f, cy - r * 0.1f, r * 0.55f, r * 0.26f, withAlpha(hex(0xfff1a0), 0.8f));
    } else {
      c.star(cx, cy, r, r * 0.48f, withAlpha(hex(0xffffff), 0.55f));
      c.star(cx, cy, r * 0.78f, r * 0.36f, withAlpha(hex(0x50557a), 0.9f));
    }
  }
}

void loader(Canvas& c, int frame) {
  float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  float cx = w / 2, cy = h / 2, R = std::min(w, h) * 0.36f, r = std::min(w, h) * 0.09f;
  for (int i = 0; i < 8; ++i) {
    // Dot 0 is at the top, and since y grows downwards the dots follow clockwise.
    float a = -kPi / 2 + static_cast<float>(i) * kPi / 4;
    // In frame 3 the head is dot 2, dot 1 has age 1 and dot 3, next in line, has age 7. Adding 8
    // keeps the value positive for any frame from 1, and frame 9 looks like frame 1 again.
    int age = ((frame - 1) - i + 8) % 8;  // 0: the head of the comet
    float k = 1.0f - static_cast<float>(age) / 8.0f;
    float x = cx + R * std::cos(a), y = cy + R * std::sin(a);
    if (age == 0) c.glow(x, y, r * 3, withAlpha(hex(0xffe9a0), 0.6f));
    // Size, colour and opacity all fade with k, from full at the head to about 0.61 r and 0.43
    // opacity at age 7.
    c.disc(x, y, r * (0.55f + 0.45f * k), withAlpha(mix(hex(0x7fb4ff), hex(0xfff4c0), k), 0.35f + 0.65f * k));
  }
}

void checkMark(Canvas& c, float cx, float cy, float s, const Rgba& col) {
  // Both strokes use the same elbow point, where the round caps close the joint; move it in both
  // lines.
  c.stroke(cx - s * 0.55f, cy, cx - s * 0.15f, cy + s * 0.45f, s * 0.26f, col);
  c.stroke(cx - s * 0.15f, cy + s * 0.45f, cx + s * 0.6f, cy - s * 0.45f, s * 0.26f, col);
}

void cross(Canvas& c, float cx, float cy, float s, const Rgba& col) {
  c.stroke(cx - s * 0.45f, cy - s * 0.45f, cx + s * 0.45f, cy + s * 0.45f, s * 0.26f, col);
  c.stroke(cx + s * 0.45f, cy - s * 0.45f, cx - s * 0.45f, cy + s * 0.45f, s * 0.26f, col);
}

// A report-card mark: an empty ring in its column's colour (off), or a filled disc with a
// check (on). Marks a to d: the best to the one that asks for more work.
void reportMark(Canvas& c, char mark, bool on) {
  static const std::uint32_t kColours[] = {0x2fb55e, 0x3a8ee8, 0xf2a81a, 0xe8604a};
  float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  float cx = w / 2, cy = h / 2, r = std::min(w, h) / 2 - 2;
  // A letter outside a to d takes the colour of the nearer end instead of reading past the table.
  Rgba col = hex(kColours[std::clamp(mark - 'a', 0, 3)]);
  if (!on) {
    c.ring(cx, cy, r - 2, 3, withAlpha(col, 0.55f));
    return;
  }
  c.disc(cx, cy + 1.5f, r, withAlpha(hex(0x000000), 0.25f));
  c.discGradient(cx, cy, r, lighter(col, 0.25f), darker(col, 0.1f));
  checkMark(c, cx, cy, r * 1.1f, kWhite);
}

}  // namespace

// Never fails: a key without '#', or with a suffix that is no whole number or is below 1, reads as
// frame 1. paintArt is stricter and refuses such a suffix before it asks for the frame.
int frameOf(const std::string& key) {
  auto hash = key.find('#');
  if (hash == std::string::npos) return 1;
  return std::max(1, wholeNumber(std::string_view(key).substr(hash + 1)).value_or(1));
}

// The frame is cut off first, so all frames of a key share one size. For a key not listed, w and h
// keep the values they had.
bool defaultArtSize(const std::string& key, int& w, int& h) {
  std::string base = key.substr(0, key.find('#'));
  if (base == "star") w = 160, h = 44;
  else if (base == "progress_track" || base == "progress_fill") w = 140, h = 24;
  else if (base == "loadprogress") w = 60, h = 60;
  else if (base == "carousel_dot") w = 24, h = 24;
  else if (base == "updnbt") w = 80, h = 80;
  else return false;
  return true;
}

bool paintArt(const std::string& key, Canvas& c) { return paintArt(key, c, {}); }

bool paintArt(const std::string& key, Canvas& c, const std::vector<Area>& keepClear) {
  // A frame after the '#' is a whole number from 1 ("star#4"); anything else is a typo.
  if (const auto hash = key.find('#'); hash != std::string::npos) {
    const std::optional<int> frame = wholeNumber(std::string_view(key).substr(hash + 1));
    if (!frame || *frame < 1) return false;
  }
  // For "badge#3" this comes back into paintArt with "star#3" on a second canvas. The lesson
  // painter declines that key, so the nested call goes on to starBadge and the recursion ends
  // there.
  if (paintLessonArt(key, c)) return true;
  float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
  float cx = w / 2, cy = h / 2, s = std::min(w, h);
  std::string base = key.substr(0, key.find('#'));
  int frame = frameOf(key);
  // Every "bg_" key is settled here, known or not. The frame has been cut off, so it has no effect
  // on a sky.
  if (base.rfind("bg_", 0) == 0) return background(c, base, keepClear);
  // 0 stands for "no planet number", so "planet0" falls through the names below and ends as an
  // unknown key.
  if (int n = numberAfter(base, "planet")) {
    planet(c, n);
    return true;
  }
  if (base == "back") {
    roundButton(c, 0xff8a2a);
    arrowLeft(c, cx, cy - 1, s * 0.28f, kWhite);
  } else if (base == "exit_app") {
    roundButton(c, 0xe8455a);
    // The power sign: an open ring and a bar.
    float r = s * 0.2f;
    // A ring 0.09 s thick. atan2 with these arguments measures the angle from straight up, so the
    // test opens a gap of 0.6 radians to either side of the top, where the bar goes.
    c.paint(
        0, 0, w, h,
        [=](float x, float y) {
          float d = std::abs(std::hypot(x - cx, y - cy) - r) - s * 0.045f;
          float a = std::atan2(x - cx, -(y - cy));
          return std::abs(a) < 0.6f ? 10.0f : d;
        },
        [](float, float) { return kWhite; });
    c.stroke(cx, cy - r * 1.25f, cx, cy - r * 0.1f, s * 0.09f, kWhite);
  } else if (base == "download") {
    roundButton(c, 0x2fb55e);
    arrowDown(c, cx, cy - s * 0.05f, s * 0.22f, kWhite);
    c.stroke(cx - s * 0.2f, cy + s * 0.25f, cx + s * 0.2f, cy + s * 0.25f, s * 0.07f, kWhite);
  } else if (base == "ply_bt") {
    roundButton(c, 0x2fb55e);
    // The corners lie at -0.12, -0.12 and +0.22 of s, which average close to 0, so the triangle
    // looks centred.
    c.polygon({{cx - s * 0.12f, cy - s * 0.2f}, {cx - s * 0.12f, cy + s * 0.2f}, {cx + s * 0.22f, cy}}, kWhite);
  } else if (base == "ps_bt") {
    roundButton(c, 0xff9a2a);
    c.roundBox(cx - s * 0.17f, cy - s * 0.19f, s * 0.12f, s * 0.38f, s * 0.03f, kWhite);
    c.roundBox(cx + s * 0.05f, cy - s * 0.19f, s * 0.12f, s * 0.38f, s * 0.03f, kWhite);
  } else if (base == "updnbt") {
    roundButton(c, 0x3a8ee8);
    // Frame 2 points down; any other frame points up.
    chevron(c, cx, cy, s * 0.18f, frame != 2, kWhite);
  } else if (base == "seek_knob") {
    c.disc(cx, cy + 2, s * 0.45f, withAlpha(hex(0x000000), 0.35f));
    c.discGradient(cx, cy, s * 0.45f, hex(0xffffff), hex(0xd0dcff));
    c.ring(cx, cy, s * 0.4f, s * 0.1f, hex(0x3a8ee8));
  } else if (base == "seek_track") {
    c.roundBox(0, 0, w, h, h / 2, withAlpha(hex(0x0a0f2a), 0.8f));
    c.roundBox(3, h / 2 - 3, w - 6, 6, 3, withAlpha(hex(0x7fa8ff), 0.7f));
  } else if (base == "friendbt") {
    pillButton(c, 0xf06a9a);
    person(c, cx - s * 0.17f, cy, s * 0.36f, kWhite);
    person(c, cx + s * 0.17f, cy, s * 0.36f, withAlpha(hex(0xfff0f6), 0.95f));
  } else if (base == "helpbt") {
    pillButton(c, 0x20b8a8);
    c.text(kBold, static_cast<int>(s * 0.6f), "?", cx, cy - 2, kWhite);
  } else if (base == "sokhanbt") {
    pillButton(c, 0x8a62e0);
    float bw = s * 0.62f, bh = s * 0.4f;
    c.roundBox(cx - bw / 2, cy - bh / 2 - s * 0.05f, bw, bh, bh * 0.45f, kWhite);
    // The tail starts slightly above the bubble's lower edge, so the two white shapes join without
    // a seam.
    c.polygon({{cx - bw * 0.25f, cy + bh * 0.3f}, {cx - bw * 0.32f, cy + bh * 0.85f}, {cx, cy + bh * 0.3f}}, kWhite);
    for (int i = -1; i <= 1; ++i)
      c.disc(cx + static_cast<float>(i) * bw * 0.24f, cy - s * 0.05f, s * 0.045f, hex(0x8a62e0));
  } else if (base == "aboutbt") {
    pillButton(c, 0x3a8ee8);
    c.disc(cx, cy - s * 0.2f, s * 0.065f, kWhite);
    c.stroke(cx, cy - s * 0.04f, cx, cy + s * 0.22f, s * 0.12f, kWhite);
  } else if (base == "karnameh") {
    pillButton(c, 0xffb42a);
    // A report card with a gold star.
    float pw = h * 0.5f, ph = h * 0.62f, px = w * 0.3f - pw / 2, py = cy - ph / 2 - 2;
    c.roundBox(px, py, pw, ph, 6, kWhite);
    for (int i = 0; i < 3; ++i)
      c.stroke(px + pw * 0.2f, py + ph * (0.3f + 0.2f * static_cast<float>(i)), px + pw * 0.8f,
               py + ph * (0.3f + 0.2f * static_cast<float>(i)), 4, hex(0xb0b8d0));
    // The white star is larger than the orange one painted over it, which leaves an outline.
    c.star(w * 0.62f, cy - 2, h * 0.3f, h * 0.14f, hex(0xffffff));
    c.star(w * 0.62f, cy - 2, h * 0.24f, h * 0.11f, hex(0xff7a1a));
    c.star(w * 0.82f, cy - h * 0.16f, h * 0.12f, h * 0.055f, kWhite);
  } else if (base == "content_panel") {
    panel(c, 0xf4f6ff, 0.93f, 0x7a8cff);
  } else if (base == "msg_box") {
    panel(c, 0xfff6e0, 1.0f, 0xff9a2a);
    c.star(34, 30, 16, 7, hex(0xffc21a));
    c.star(w - 34, 30, 16, 7, hex(0xffc21a));
  } else if (base == "panel_mc") {
    panel(c, 0x141a40, 0.82f, 0x5a6ad8);
  } else if (base == "tile") {
    // A lesson not yet on the device: a quiet, cool tile. It promises nothing (no star,
    // no grade); the row's download button beside it says what to do.
    float rad = h * 0.35f;
    c.roundBox(2, 5, w - 4, h - 6, rad, withAlpha(hex(0x000000), 0.3f));
    c.roundBoxGradient(2, 2, w - 4, h - 6, rad, hex(0xe6e9f4), hex(0xc9cfe4));
  } else if (base == "tile_ready") {
    // The same tile once its lesson is on the device: bright, with a green rim and a green
    // "open" button at its left end, where the download button stood.
    float rad = h * 0.35f;
    c.roundBoxGradient(2, 2, w - 4, h - 6, rad, hex(0xffffff), hex(0xd8f6e2));
    roundRim(c, 2, 2, w - 4, h - 6, rad, 4, hex(0x2fb55e));
    float br = (h - 6) * 0.36f, bx = 2 + h * 0.45f, by = 2 + (h - 6) / 2;
    c.disc(bx, by + 1.5f, br, withAlpha(hex(0x000000), 0.2f));
    c.discGradient(bx, by, br, hex(0x5fd888), hex(0x249a4c));
    c.polygon({{bx - br * 0.32f, by - br * 0.48f}, {bx - br * 0.32f, by + br * 0.48f}, {bx + br * 0.52f, by}}, kWhite);
  } else if (base == "carousel_dot") {
    if (frame == 2) {
      // The planet shown: a bright, warm dot.
      c.glow(cx, cy, s * 0.5f, withAlpha(hex(0xffd27a), 0.55f));
      c.disc(cx, cy, s * 0.3f, hex(0xffd84a));
      c.ring(cx, cy, s * 0.3f - 1, 2, withAlpha(kWhite, 0.9f));
    } else {
      c.disc(cx, cy, s * 0.2f, withAlpha(kWhite, 0.55f));
    }
  } else if (base == "book_button") {
    float rad = h * 0.22f;
    c.roundBox(3, 7, w - 6, h - 9, rad, withAlpha(hex(0x000000), 0.3f));
    c.roundBoxGradient(3, 3, w - 6, h - 9, rad, hex(0xfff8e4), hex(0xffe1a0));
    c.star(w - 30, 28, 14, 6, hex(0xffa21a));
  } else if (base == "sendscore_bt") {
    pillButton(c, 0x2fb55e);
    // An upward arrow out of a tray at the button's right end: sending (its text is a label).
    float ax = w - h * 0.6f, as = h * 0.26f;
    c.polygon({{ax, cy - as},
               {ax - as * 0.8f, cy - as * 0.1f},
               {ax - as * 0.32f, cy - as * 0.1f},
               {ax - as * 0.32f, cy + as * 0.8f},
               {ax + as * 0.32f, cy + as * 0.8f},
               {ax + as * 0.32f, cy - as * 0.1f},
               {ax + as * 0.8f, cy - as * 0.1f}},
              kWhite);
  } else if (base == "sendcomp") {
    roundButton(c, 0x2fb55e);
    checkMark(c, cx, cy, s * 0.45f, kWhite);
  } else if (base == "errorsend") {
    roundButton(c, 0xe8455a);
    cross(c, cx, cy, s * 0.45f, kWhite);
  } else if (base.size() == 6 && base.rfind("mark_", 0) == 0) {
    // The name has exactly six characters, so base[5] is the one letter after "mark_". Frame 2 is
    // the ticked mark, any other the empty ring.
    reportMark(c, base[5], frame == 2);
  } else if (base == "loadprogress") {
    loader(c, frame);
  } else if (base == "star") {
    // Frame 1 means no gold stars and frame 5 all four; higher frames stay at four.
    starBadge(c, std::clamp(frame - 1, 0, 4));
  } else if (base == "progress_track") {
    c.roundBox(0, 0, w, h, h / 2, withAlpha(hex(0x0a0f2a), 0.75f));
    c.paint(
        0, 0, w, h,
        [=](float x, float y) {
          // The ends are half circles, so only x has a straight part: at 140 by 24 it reaches 58
          // pixels to each side of the middle.
          float qx = std::abs(x - w / 2) - w / 2 + h / 2, qy = std::abs(y - h / 2);
          float d = std::hypot(std::max(qx, 0.0f), qy) - h / 2;
          return std::abs(d + 1.2f) - 1.2f;
        },
        [](float, float) { return withAlpha(kWhite, 0.85f); });
  } else if (base == "progress_fill") {
    // Inset by 2.5 pixels, just more than the track's rim of 2.4, so at equal size the fill lies
    // inside the rim.
    c.roundBoxGradient(2.5f, 2.5f, w - 5, h - 5, (h - 5) / 2, hex(0x9af07a), hex(0x2fb55e));
    c.roundBox(h / 2, 5, w - h, 3, 1.5f, withAlpha(kWhite, 0.45f));
  } else {
    return false;
  }
  return true;
}

}  // namespace kh::studio::art
