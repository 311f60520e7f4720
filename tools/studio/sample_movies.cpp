/*
 * Builds sample movies as JSON sources with their sound and picture bytes, and compiles them to
 * file bytes. A movie function seeds an Rng from a name, picks colours and adds shapes, layers and
 * frame actions to a Source, which files the assets in the SampleMovie; take() then moves the JSON
 * there too. buildSampleMovie hands both to the compiler, which asks for assets by name. A movie's
 * random draws form one sequence, so adding, dropping or moving a draw changes what comes after
 * it. Shapes are drawn around their own origin, and layer keys place them on the stage.
 */
#include "tools/studio/sample_movies.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/item_table.h"
#include "tools/studio/movie_compiler.h"
#include "tools/studio/sample_media.h"
#include "tools/studio/studio_item_titles.h"

namespace kh::studio {

namespace {

using nlohmann::json;

// Positions throughout are written for this stage, with y growing downwards; many are plain
// numbers such as the centre 400, 300, so a new size means revisiting them.
constexpr int kWidth = 800, kHeight = 600;

// sky is the background, ground the strip and hill, text the lettering. Shapes index colors modulo
// 5, so its length is fixed by that.
struct Palette {
  std::uint32_t sky, ground, text, colors[5];
};

// Movies choose with a literal % 8, so a palette added here is not used until those places change
// too.
const Palette kPalettes[] = {
    {0xdff3ff, 0x8fd18b, 0x1d3557, {0xe63946, 0xf4a261, 0x2a9d8f, 0x457b9d, 0xffb703}},
    {0xfff1e0, 0xf2b880, 0x3d2c2e, {0xd62828, 0x6a4c93, 0x1982c4, 0x8ac926, 0xff595e}},
    {0xe8f8f0, 0x6fbf8e, 0x14342b, {0xff7b00, 0x3a86ff, 0x8338ec, 0xff006e, 0xfb5607}},
    {0xf3ecff, 0xb8a1e0, 0x2b2154, {0x06d6a0, 0xef476f, 0xffd166, 0x118ab2, 0x073b4c}},
    {0xfffbe0, 0xd4c15c, 0x3b3200, {0x2ec4b6, 0xe71d36, 0x011627, 0xff9f1c, 0x5e60ce}},
    {0xe0f7fa, 0x80cbc4, 0x004d40, {0xf06292, 0xba68c8, 0xffb74d, 0x4fc3f7, 0xaed581}},
    {0xfdeef4, 0xe8a0bf, 0x4a1130, {0x0077b6, 0x00b4d8, 0xf77f00, 0x52b788, 0x9d4edd}},
    {0xeef4e0, 0xa3c46a, 0x273312, {0xc1121f, 0x669bbc, 0xfdf0d5, 0x780000, 0xf4d35e}},
};

// A small deterministic random source, seeded by the movie's name.
class Rng {
 public:
  // Xorshift maps 0 to 0 for good, so a zero seed is replaced by 1.
  explicit Rng(std::uint32_t seed) : s_(seed ? seed : 1) {}
  std::uint32_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  // Steps through 10000 values from lo up to but not including hi: uniform(26, 56) with a
  // remainder of 5000 gives 41.
  double uniform(double lo, double hi) { return lo + (hi - lo) * (next() % 10000) / 10000.0; }
  // Gives 0 to n - 1; n must be positive, as zero would divide by zero.
  int pick(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

 private:
  std::uint32_t s_;
};

// Gives #rrggbbaa: white at alpha 0.75 is 191.25, rounded to 191, so "#ffffffbf". The mask and the
// clamp hold the text to nine characters.
std::string hexColor(std::uint32_t rgb, double alpha = 1) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06x%02x", rgb & 0xffffff,
                static_cast<unsigned>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));
  return buf;
}

// Walks 2 * points corners clockwise from the top, outer and inner radius by turns, rounded to
// tenths. starPolygon(22, 9, 5) begins with (0, -22) and (5.3, -7.3). Keep inner above 0, or the
// inner corners would meet in one point.
json starPolygon(double outer, double inner, int points) {
  json pts = json::array();
  for (int i = 0; i < points * 2; ++i) {
    double r = i % 2 ? inner : outer, t = M_PI * i / points - M_PI / 2;
    pts.push_back({std::round(r * std::cos(t) * 10) / 10, std::round(r * std::sin(t) * 10) / 10});
  }
  return pts;
}

// Builds a source step by step.
class Source {
 public:
  // Shapes and layers exist from the start, even if empty; labels, sounds, pictures, actions and
  // areas appear in the JSON only once something is added.
  Source(int frames, std::uint32_t background) {
    src_["version"] = 1;
    src_["stage"] = {kWidth, kHeight};
    src_["fps"] = 30;
    src_["frames"] = frames;
    src_["background"] = hexColor(background);
    src_["shapes"] = json::object();
    src_["layers"] = json::array();
  }
  void label(const std::string& name, int frame) { src_["labels"][name] = frame; }
  // The source holds just a file name, while the bytes go into out.assets under that same name,
  // where buildSampleMovie's reader looks them up. Both entries must match, and out must be the
  // movie that later receives take().
  void sound(const std::string& name, std::string wav, SampleMovie& out) {
    src_["sounds"][name] = name + ".wav";
    out.assets[name + ".wav"] = std::move(wav);
  }
  void picture(const std::string& name, std::string png, SampleMovie& out) {
    src_["pictures"][name] = name + ".png";
    out.assets[name + ".png"] = std::move(png);
  }
  // Names are keys, so a second shape of the same name replaces the first; loops therefore number
  // their ids.
  void shape(const std::string& name, json s) { src_["shapes"][name] = std::move(s); }
  // Layers keep the order of the calls, and callers add what belongs behind first, such as a panel
  // before its title. A last of 0 writes no "last" field at all.
  void layer(const std::string& shape, json keys, int last = 0) {
    json l = {{"shape", shape}, {"keys", std::move(keys)}};
    if (last) l["last"] = last;
    src_["layers"].push_back(std::move(l));
  }
  // The frame is a number as text, a label or "last". Repeated calls for one key append. Brace
  // depth matters in the callers: {{{"playSound", "intro"}}} is an array holding one object, while
  // one pair fewer makes a bare object, and this loop would then add only its value "intro".
  void actions(const std::string& frame, json list) {
    json& slot = src_["actions"][frame];
    if (slot.is_null()) slot = json::array();
    for (auto& a : list) slot.push_back(a);
  }
  // Unlike a shape's box, the rect is in stage coordinates. frames is a first and last pair that
  // may mix numbers and labels, as in {1, "question"}.
  void area(const std::string& name, double x, double y, double w, double h, json frames, json actions) {
    src_["areas"].push_back({{"name", name}, {"rect", {x, y, w, h}}, {"frames", frames}, {"actions", actions}});
  }
  // Empties the source, so it must be the last call on it.
  json take() { return std::move(src_); }

 private:
  json src_;
};

// Positions are rounded to whole units, then the extra fields are copied in, replacing a field of
// the same name. "tween" is set on keys that lead into a following one and left off or false on
// the final key.
json key(int frame, double x, double y, json extra = json::object()) {
  json k = {{"frame", frame}, {"x", std::round(x)}, {"y", std::round(y)}};
  for (auto it = extra.begin(); it != extra.end(); ++it) k[it.key()] = it.value();
  return k;
}

// Titles, in Persian: the item as its lesson page names it ("تمرین ۱") over its book and
// lesson ("علوم - درس ۲"); a poem under its book's name.
void titles(Source& s, const std::string& name, const Palette& p, int last) {
  // A name that isn't in the item table keeps the fallback title and an empty second line, so the
  // movie can still be built.
  const Item* item = findItem(name);
  std::string title = "کهکشان", sub;
  if (item) {
    title = itemTitle(*item);
    sub = item->kind == ItemKind::Poem ? std::string(bookTitle(*item->lesson->book)) : lessonTitle(*item->lesson);
  }
  s.shape("panel", {{"rect", {-330, -70, 660, 140}}, {"fill", hexColor(0xffffff, 0.75)}});
  s.shape("title", {{"text", title}, {"box", {-320, -62, 640, 64}}, {"size", 52}, {"color", hexColor(p.text)}});
  s.shape("subtitle", {{"text", sub}, {"box", {-320, 4, 640, 56}}, {"size", 38}, {"color", hexColor(p.colors[0])}});
  // One key list serves all three layers, so panel and texts slide in as a unit: from above the
  // stage at frame 1 to y 86 at frame 12, where the panel covers 16 to 156.
  json in = json::array({key(1, 400, -80, {{"tween", true}}), key(12, 400, 86)});
  s.layer("panel", in, last);
  s.layer("title", in, last);
  s.layer("subtitle", in, last);
}

// Moving shapes over the frames 1..last, each on its own path.
void movers(Source& s, Rng& rng, const Palette& p, int count, int last, double yTop, double yBottom,
            const std::string& tag) {
  for (int j = 0; j < count; ++j) {
    // The tag keeps these ids apart from the other shapes of the same movie.
    std::string id = tag + std::to_string(j);
    int type = rng.pick(5);
    double size = rng.uniform(26, 56);
    std::string fill = hexColor(p.colors[(j + rng.pick(5)) % 5], 0.95);
    switch (type) {
      case 0:
        s.shape(id, {{"ellipse", {-size, -size, 2 * size, 2 * size}}, {"fill", fill}});
        break;
      case 1:
        s.shape(id, {{"polygon", starPolygon(size, size * 0.45, 5)}, {"fill", fill}});
        break;
      case 2:
        s.shape(id, {{"rect", {-size, -size, 2 * size, 2 * size}}, {"fill", fill}});
        break;
      case 3:
        s.shape(id, {{"polygon", {{0, -size}, {size, size * 0.8}, {-size, size * 0.8}}}, {"fill", fill}});
        break;
      default:
        // The shallow inner radius and eight points make a rosette rather than a star.
        s.shape(id, {{"polygon", starPolygon(size, size * 0.75, 8)}, {"fill", fill}});
        break;
    }
    json keys = json::array();
    int segments = 2 + rng.pick(3);
    // Turning a circle shows nothing, so it gets no spin, and no random number is drawn for it
    // either.
    double spin = type == 0 ? 0 : rng.uniform(-240, 240);
    for (int k = 0; k <= segments; ++k) {
      // Multiplying before dividing lands the final key exactly on last: for last 120 and 3
      // segments the frames are 1, 40, 80 and 120.
      int f = 1 + (last - 1) * k / segments;
      double scale = type == 2 ? rng.uniform(0.7, 1.3) : rng.uniform(0.85, 1.15);
      // The angle adds up from key to key: a spin of 100 gives 0, 100, 200 and so on, a steady
      // turn in one direction.
      json extra = {{"rotation", std::round(spin * k)}, {"scale", std::round(scale * 100) / 100}};
      if (k < segments) extra["tween"] = true;
      keys.push_back(key(f, rng.uniform(60, kWidth - 60), rng.uniform(yTop, yBottom), extra));
    }
    s.layer(id, keys, last);
  }
}

void ground(Source& s, const Palette& p, int last) {
  s.shape("ground", {{"rect", {0, 0, kWidth, 150}}, {"fill", hexColor(p.ground)}});
  s.shape("hill", {{"ellipse", {-260, -60, 520, 160}}, {"fill", hexColor(p.ground, 0.7)}});
  // The hill goes in first so that the opaque ground hides its lower part. It spans y 410 to 570
  // and the ground begins at 470, which leaves the top 60 units in view.
  s.layer("hill", json::array({key(1, 600, 470)}), last);
  s.layer("ground", json::array({key(1, 0, 470)}), last);
}

SampleMovie animation(const std::string& name, bool poem, std::uint32_t seed) {
  SampleMovie out;
  Rng rng(seed);
  const Palette& p = kPalettes[seed % 8];
  // At 30 frames a second that is 5 s for a poem and 4 s otherwise. The poem badge below has its
  // keys at 75 and 150, written as numbers, so they must follow a change of length.
  const int frames = poem ? 150 : 120;
  Source s(frames, p.sky);
  s.sound("intro", introTone(seed), out);
  ground(s, p, frames);
  movers(s, rng, p, 4 + rng.pick(3), frames, 190, 440, "m");
  // Added after the movers, so that shapes crossing the title don't hide it.
  titles(s, name, p, frames);
  if (poem) {
    s.picture("star", starBadgePng(48, p.colors[1]), out);
    s.shape("badge", {{"picture", "star"}, {"box", {-24, -24, 48, 48}}});
    s.layer("badge",
            json::array({key(1, 80, 540, {{"tween", true}}), key(75, 720, 540, {{"rotation", 360}, {"tween", true}}),
                         key(150, 80, 540, {{"rotation", 720}})}));
  }
  s.actions("1", {{{"playSound", "intro"}}});
  // Stops playback at the end.
  s.actions("last", {"stop"});
  out.source = s.take();
  return out;
}

// The answer boxes show a circle, a square or a triangle; the question asks for one.
SampleMovie exercise(const std::string& name, std::uint32_t seed) {
  SampleMovie out;
  Rng rng(seed);
  // Takes other seed bits than the number of answers, which uses the lowest one, so palette and
  // box count vary independently.
  const Palette& p = kPalettes[(seed >> 3) % 8];
  // Three stretches share one timeline: 1 to 40 brings in the question, 41 to 70 is the wrong
  // answer and 71 to 120 the right one. The stop at 40 and the jump at 70 keep playback from
  // running on into the next stretch.
  const int question = 40, wrong = 41, wrongEnd = 70, right = 71, frames = 120;
  Source s(frames, p.sky);
  s.label("question", question);
  s.label("wrong", wrong);
  s.label("right", right);
  s.sound("intro", introTone(seed), out);
  s.sound("right", rightChime(seed), out);
  s.sound("wrong", wrongBuzz(), out);
  ground(s, p, frames);
  movers(s, rng, p, 2 + rng.pick(2), frames, 470, 560, "m");
  titles(s, name, p, frames);

  const char* kAsk[] = {"دایره را پیدا کن", "مربع را پیدا کن",
                        "مثلث را پیدا کن"};  // find the circle / square / triangle
  int answers = 2 + static_cast<int>(seed % 2);
  std::vector<int> kinds = {0, 1, 2};
  // Three rotations, with or without a swap of the first two, reach all six orders. With two boxes
  // the third kind is simply not shown.
  std::rotate(kinds.begin(), kinds.begin() + rng.pick(3), kinds.end());
  if (rng.pick(2)) std::swap(kinds[0], kinds[1]);
  // Drawn from the boxes on show, so the shape asked for is on the screen.
  int rightBox = rng.pick(answers);
  s.shape("ask", {{"text", kAsk[kinds[static_cast<std::size_t>(rightBox)]]},
                  {"box", {-300, -30, 600, 60}},
                  {"size", 40},
                  {"color", hexColor(p.text)}});
  s.layer("ask", json::array({key(1, 400, 200)}), question);
  const double boxW = 180, boxH = 170, gap = 40, y = 250;
  // Centres the row: two boxes start at x 200, three at 90, 310 and 530.
  double x0 = (kWidth - answers * boxW - (answers - 1) * gap) / 2;
  for (int i = 0; i < answers; ++i) {
    std::string box = "box" + std::to_string(i + 1), mark = "mark" + std::to_string(i + 1);
    double x = x0 + i * (boxW + gap);
    s.shape(box, {{"rect", {0, 0, boxW, boxH}}, {"fill", hexColor(0xffffff, 0.9)}});
    std::string fill = hexColor(p.colors[(i + 2) % 5]);
    switch (kinds[static_cast<std::size_t>(i)]) {
      case 0:
        s.shape(mark, {{"ellipse", {-55, -55, 110, 110}}, {"fill", fill}});
        break;
      case 1:
        s.shape(mark, {{"rect", {-50, -50, 100, 100}}, {"fill", fill}});
        break;
      default:
        s.shape(mark, {{"polygon", {{0, -58}, {62, 50}, {-62, 50}}}, {"fill", fill}});
        break;
    }
    // The boxes rise into place one after another; they stay for the question.
    int arrive = 10 + 6 * i;
    s.layer(box, json::array({key(1, x, 640, {{"tween", true}}), key(arrive, x, y)}), question);
    // A box is drawn from its corner but a mark from its middle, hence the half widths and
    // heights. Once in place the mark tilts by 12 up to the question frame, except the circle,
    // where it wouldn't show.
    s.layer(mark,
            json::array({key(1, x + boxW / 2, 640 + boxH / 2, {{"tween", true}}),
                         key(arrive, x + boxW / 2, y + boxH / 2, {{"tween", true}}),
                         key(question, x + boxW / 2, y + boxH / 2,
                             {{"rotation", kinds[static_cast<std::size_t>(i)] == 0 ? 0 : 12}})}),
            question);
    json go = i == rightBox ? json::array({{{"gotoAndPlay", "right"}}}) : json::array({{{"gotoAndPlay", "wrong"}}});
    // The area lies at the box's final place and counts from frame 1, so an answer can be given
    // while the boxes are still rising.
    s.area("answer" + std::to_string(i + 1), x, y, boxW, boxH, {1, "question"}, go);
  }

  // Try again: a shaking cross and a word, then back to the question.
  s.shape("cross", {{"polygon",
                     {{-60, -44},
                      {-44, -60},
                      {0, -16},
                      {44, -60},
                      {60, -44},
                      {16, 0},
                      {60, 44},
                      {44, 60},
                      {0, 16},
                      {-44, 60},
                      {-60, 44},
                      {-16, 0}}},
                    {"fill", hexColor(0xd62828)}});
  s.shape("again",
          {{"text", "دوباره تلاش کن"}, {"box", {-300, -32, 600, 64}}, {"size", 44}, {"color", hexColor(0xd62828)}});
  json shake = json::array();
  // Keys fall at 41, 46 and on to 66, switching between x 382 and 418. The next would be 71,
  // beyond wrongEnd, so the key at 66 doesn't tween.
  for (int f = wrong, k = 0; f <= wrongEnd; f += 5, ++k)
    shake.push_back(key(f, 400 + (k % 2 ? 18 : -18), 300, {{"tween", f + 5 <= wrongEnd}}));
  s.layer("cross", shake, wrongEnd);
  s.layer("again", json::array({key(wrong, 400, 420)}), wrongEnd);
  s.actions("wrong", {{{"playSound", "wrong"}}});
  // Returns to the question frame, whose stop waits for another answer.
  s.actions(std::to_string(wrongEnd), {{{"gotoAndPlay", "question"}}});
  s.actions("question", {"stop"});

  // Well done: the word grows while stars fly out; the last frame reports the time bands.
  s.shape("bravo",
          {{"text", "آفرین!"}, {"box", {-200, -50, 400, 100}}, {"size", 72}, {"color", hexColor(p.colors[0])}});
  s.layer("bravo", json::array({key(right, 400, 300, {{"scale", 0.2}, {"tween", true}}),
                                key(right + 20, 400, 300, {{"scale", 1.2}, {"tween", true}}),
                                key(frames, 400, 300, {{"scale", 1.0}})}));
  for (int k = 0; k < 8; ++k) {
    std::string id = "spark" + std::to_string(k);
    s.shape(id, {{"polygon", starPolygon(22, 9, 5)}, {"fill", hexColor(p.colors[k % 5])}});
    // Eight directions, 45 degrees apart, ending on an ellipse of 300 by 220 that stays inside the
    // stage.
    double t = 2 * M_PI * k / 8;
    s.layer(id, json::array({key(right, 400, 300, {{"scale", 0.3}, {"tween", true}}),
                             key(frames, 400 + 300 * std::cos(t), 300 + 220 * std::sin(t),
                                 {{"scale", 1.4}, {"rotation", 360}, {"alpha", 0.2}})}));
  }
  s.actions("right", {{{"playSound", "right"}}});
  // Each band begins where the one before ended: a band of 20 writes 0, 20, 20, 40, 40, 60, 60, 0.
  double band = 15 + 5 * static_cast<double>((seed >> 5) % 4);  // 15, 20, 25 or 30 s
  s.actions("last", {"stop", {{"evaluate", {0, band, band, 2 * band, 2 * band, 3 * band, 3 * band, 0}}}});
  s.actions("1", {{{"playSound", "intro"}}});
  out.source = s.take();
  return out;
}

}  // namespace

// The item's kind chooses the movie and its name the seed, so an item looks the same each time.
// Unknown names get the plain animation.
SampleMovie itemMovie(const std::string& name) {
  const Item* item = findItem(name);
  const ItemKind kind = item ? item->kind : ItemKind::Animation;
  std::uint32_t seed = nameHash(name);
  if (kind == ItemKind::Exercise || kind == ItemKind::Az) return exercise(name, seed);
  return animation(name, kind == ItemKind::Poem, seed);
}

// n must be at least 1, since 0 would make style negative and index before kSkies. The style
// repeats every five rewards, while palette, jingle, word and counts follow other remainders, so
// rewards of one style still differ.
SampleMovie rewardMovie(int n) {
  SampleMovie out;
  std::uint32_t seed = nameHash("t" + std::to_string(n));
  Rng rng(seed);
  const Palette& p = kPalettes[static_cast<std::size_t>(n) % 8];
  const int frames = 150;
  const int style = (n - 1) % 5;
  static const std::uint32_t kSkies[] = {0xfff6e0, 0x1b1f3b, 0xdff6ff, 0x0b1026, 0xfdf0ff};
  Source s(frames, kSkies[style]);
  s.sound("jingle", celebrationJingle(n), out);
  s.picture("star", starBadgePng(64, p.colors[n % 5]), out);
  s.actions("1", {{{"playSound", "jingle"}}});
  // Plays again halfway. The longest jingle lasts 0.81 s, so the two never overlap.
  s.actions("75", {{{"playSound", "jingle"}}});
  s.actions("last", {"stop"});
  auto color = [&](int k) { return hexColor(p.colors[static_cast<std::size_t>(k) % 5]); };
  switch (style) {
    case 0: {  // confetti falling and spinning
      int count = 30 + n;
      for (int k = 0; k < count; ++k) {
        std::string id = "c" + std::to_string(k);
        s.shape(id, {{"rect", {-6, -10, 12, 20}}, {"fill", color(k)}});
        int start = 1 + rng.pick(60);
        double x = rng.uniform(0, kWidth);
        s.layer(id, json::array({key(start, x, -30, {{"tween", true}}),
                                 key(std::min(frames, start + 80 + rng.pick(20)), x + rng.uniform(-120, 120), 640,
                                     {{"rotation", rng.uniform(-720, 720)}})}));
      }
      break;
    }
    case 1: {  // stars flying out in two waves on a night sky
      for (int wave = 0; wave < 2; ++wave)
        for (int k = 0; k < 10 + n % 4; ++k) {
          std::string id = "s" + std::to_string(wave) + "_" + std::to_string(k);
          s.shape(id, {{"polygon", starPolygon(26, 11, 5 + (k + n) % 3)}, {"fill", color(k + wave)}});
          int start = 1 + wave * 70, end = start + 70;
          // The second wave is turned by half a step, so its stars fly through the gaps of the
          // first. The divisor repeats the loop's count; both must change together.
          double t = 2 * M_PI * (k + 0.5 * wave) / (10 + n % 4);
          s.layer(id,
                  json::array({key(start, 400, 300, {{"scale", 0.2}, {"tween", true}}),
                               key(end, 400 + 360 * std::cos(t), 300 + 260 * std::sin(t),
                                   {{"scale", 1.3}, {"rotation", 300}, {"alpha", 0.3}})}),
                  end);
        }
      break;
    }
    case 2: {  // balloons rising and swaying
      for (int k = 0; k < 8 + n % 5; ++k) {
        std::string id = "b" + std::to_string(k), knot = "k" + std::to_string(k);
        s.shape(id, {{"ellipse", {-26, -34, 52, 68}}, {"fill", color(k)}});
        s.shape(knot, {{"polygon", {{0, 32}, {7, 42}, {-7, 42}}}, {"fill", color(k)}});
        double x = 60 + (kWidth - 120) * (k + 0.5) / (8 + n % 5);
        int start = 1 + rng.pick(40);
        json keys = json::array({key(start, x, 680, {{"tween", true}}),
                                 key(start + 50, x + rng.uniform(-40, 40), 380, {{"tween", true}}),
                                 key(frames, x + rng.uniform(-60, 60), -80)});
        // Balloon and knot are separate shapes on the same keys, which holds them together. The
        // knot's points already sit below the balloon's centre.
        s.layer(id, keys);
        s.layer(knot, keys);
      }
      break;
    }
    case 3: {  // fireworks bursting one after another
      const int bursts = 4 + n % 3;
      for (int b = 0; b < bursts; ++b) {
        double cx = rng.uniform(150, 650), cy = rng.uniform(120, 360);
        // Spreads the starts over the movie and leaves room for the 30 frames of a burst: with 6
        // bursts the last runs from 96 to 126.
        int start = 1 + b * (frames - 35) / bursts;
        for (int k = 0; k < 10; ++k) {
          std::string id = "f" + std::to_string(b) + "_" + std::to_string(k);
          s.shape(id, {{"ellipse", {-7, -7, 14, 14}}, {"fill", color(b + k % 2)}});
          double t = 2 * M_PI * k / 10;
          s.layer(id,
                  json::array({key(start, cx, cy, {{"tween", true}}),
                               key(start + 30, cx + 130 * std::cos(t), cy + 130 * std::sin(t), {{"alpha", 0.0}})}),
                  start + 30);
        }
      }
      break;
    }
    default: {  // a rainbow of arcs that opens up, with sparkles
      const int bands = 5 + n % 3;
      for (int k = 0; k < bands; ++k) {
        std::string id = "r" + std::to_string(k);
        double outer = 300 - k * 28, inner = outer - 26;
        json pts = json::array();
        for (int i = 0; i <= 24; ++i)
          pts.push_back({outer * std::cos(M_PI * i / 24), -outer * std::sin(M_PI * i / 24)});
        // Goes back along the inner arc in the opposite direction, so the outline closes into a
        // band. In the same direction the edges would cross, and the compiler's triangulation
        // takes only simple polygons.
        for (int i = 24; i >= 0; --i)
          pts.push_back({inner * std::cos(M_PI * i / 24), -inner * std::sin(M_PI * i / 24)});
        s.shape(id, {{"polygon", pts}, {"fill", color(k)}});
        // Each band opens 6 frames after the one outside it; a seventh runs from 37 to 76.
        s.layer(id,
                json::array({key(1 + 6 * k, 400, 520, {{"scale", 0.1}, {"tween", true}}), key(40 + 6 * k, 400, 520)}));
      }
      for (int k = 0; k < 12; ++k) {
        std::string id = "sp" + std::to_string(k);
        s.shape(id, {{"polygon", starPolygon(12, 4, 4)}, {"fill", hexColor(0xffffff)}});
        int start = 40 + rng.pick(60);
        s.layer(id,
                json::array(
                    {key(start, rng.uniform(50, 750), rng.uniform(40, 300), {{"scale", 0.2}, {"tween", true}}),
                     key(start + 20, rng.uniform(50, 750), rng.uniform(40, 300), {{"scale", 1.5}, {"rotation", 90}})}),
                std::min(frames, start + 40));
      }
      break;
    }
  }
  // Praise in the pupil's own language.
  static const char* kWords[] = {"آفرین!", "عالی!", "احسنت!", "بسیار خوب!", "تو موفق شدی!", "باریک‌الله!"};
  // Styles 1 and 3 have dark skies, where the palette's dark text would be lost.
  std::uint32_t ink = style == 1 || style == 3 ? 0xffffff : p.text;
  s.shape("word", {{"text", kWords[n % 6]}, {"box", {-300, -50, 600, 100}}, {"size", 80}, {"color", hexColor(ink)}});
  // Grows a little past full size by frame 25, then settles at 1.0 by frame 40.
  s.layer("word",
          json::array({key(1, 400, 300, {{"scale", 0.1}, {"tween", true}}),
                       key(25, 400, 300, {{"scale", 1.15}, {"tween", true}}), key(40, 400, 300, {{"scale", 1.0}})}));
  s.shape("badge", {{"picture", "star"}, {"box", {-32, -32, 64, 64}}});
  s.layer("badge", json::array({key(20, 400, 180, {{"scale", 0.5}, {"tween", true}}),
                                key(80, 400, 180, {{"scale", 1.4}, {"rotation", 360}, {"tween", true}}),
                                key(frames, 400, 180, {{"scale", 1.0}, {"rotation", 720}})}));
  out.source = s.take();
  return out;
}

SampleMovie tizerMovie() {
  SampleMovie out;
  const int frames = 150;
  Source s(frames, 0x0b1026);
  Rng rng(nameHash("tizer"));
  s.sound("intro", synthWav({{392, 0, 0.6, 0.35}, {523.25, 0.2, 0.6, 0.35}, {659.25, 0.4, 0.8, 0.4}}, 1.2), out);
  s.picture("star", starBadgePng(64, 0xffd166), out);
  for (int k = 0; k < 24; ++k) {
    std::string id = "tw" + std::to_string(k);
    s.shape(id, {{"ellipse", {-2, -2, 4, 4}}, {"fill", hexColor(0xffffff, 0.9)}});
    // Each dot keeps one place; its keys change only the alpha, with a brightest frame between 40
    // and 99.
    double x = rng.uniform(0, kWidth), y = rng.uniform(0, kHeight);
    s.layer(id, json::array({key(1, x, y, {{"alpha", 0.3}, {"tween", true}}),
                             key(40 + rng.pick(60), x, y, {{"alpha", 1.0}, {"tween", true}}),
                             key(frames, x, y, {{"alpha", 0.4}})}));
  }
  s.shape("sun", {{"ellipse", {-45, -45, 90, 90}}, {"fill", hexColor(0xffb703)}});
  // Shares its centre with the orbits below and goes in before the planets, so they pass in front.
  s.layer("sun", json::array({key(1, 400, 330)}));
  static const std::uint32_t kPlanets[] = {0x8ecae6, 0xe76f51, 0x2a9d8f, 0xe9c46a,
                                           0x9b5de5, 0xf15bb5, 0x00bbf9, 0x00f5d4};
  for (int k = 0; k < 8; ++k) {
    std::string id = "p" + std::to_string(k);
    double r = 12 + 2 * (k % 4);
    s.shape(id, {{"ellipse", {-r, -r, 2 * r, 2 * r}}, {"fill", hexColor(kPlanets[k])}});
    // Outer planets travel more slowly: the first makes a full turn over the movie, the eighth
    // about a third. The phases start them 45 degrees apart.
    double radius = 80 + 28 * k, speed = 1.0 / (1 + 0.3 * k), phase = 2 * M_PI * k / 8;
    json keys = json::array();
    // Ten keys, from frame 1 to 136, trace the orbit in short tweened steps; its height is 0.45 of
    // its width, as if seen at a slant. After 136 no key follows, so that one has no tween.
    for (int f = 1; f <= frames; f += 15) {
      double t = phase + speed * 2 * M_PI * (f - 1) / frames;
      keys.push_back(
          key(f, 400 + radius * std::cos(t), 330 + radius * 0.45 * std::sin(t), {{"tween", f + 15 <= frames}}));
    }
    s.layer(id, keys);
  }
  s.shape("name", {{"text", "کهکشان"}, {"box", {-300, -50, 600, 100}}, {"size", 84}, {"color", hexColor(0xffffff)}});
  s.shape("latin", {{"text", "kahkeshan"}, {"box", {-300, -24, 600, 48}}, {"size", 36}, {"color", hexColor(0xffd166)}});
  s.layer("name",
          json::array({key(1, 400, 110, {{"alpha", 0.0}, {"tween", true}}), key(40, 400, 110, {{"alpha", 1.0}})}));
  // Starts 20 frames after the name, so the two lines fade in one after the other.
  s.layer("latin",
          json::array({key(20, 400, 175, {{"alpha", 0.0}, {"tween", true}}), key(60, 400, 175, {{"alpha", 1.0}})}));
  s.shape("badge", {{"picture", "star"}, {"box", {-32, -32, 64, 64}}});
  s.layer("badge", json::array({key(1, 60, 40, {{"tween", true}}), key(frames, 740, 40, {{"rotation", 720}})}));
  s.actions("1", {{{"playSound", "intro"}}});
  s.actions("last", {"stop"});
  out.source = s.take();
  return out;
}

bool buildSampleMovie(const SampleMovie& movie, std::string& bytes, std::string& error) {
  // The reader holds a reference to movie and is meant for this call alone. A source naming an
  // asset that was never filed fails here with that name in the error.
  MovieAssetReader read = [&movie](const std::string& name, std::string& out, std::string& why) {
    auto it = movie.assets.find(name);
    if (it == movie.assets.end()) {
      why = "no asset " + name;
      return false;
    }
    out = it->second;
    return true;
  };
  return compileMovieFile(movie.source, read, bytes, error);
}

}  // namespace kh::studio
