// The artwork command (its arguments are in the table of commands.cpp): paints every art
// key of the screen document into DIR/<file of the key> (art/<key>.png) and writes the
// planets' voice chimes (DIR/sounds/vp1.wav ..). Sizes come from the controls that name each key; a picture's sky
// keeps its stars and sparkles off the texts drawn over it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "platform/display/screen_document.h"
#include "tools/studio/art_canvas.h"
#include "tools/studio/art_pieces.h"
#include "tools/studio/commands.h"
#include "tools/studio/studio_cli_options.h"

namespace kh::studio {

namespace {

void collectSizes(const Control& c, std::map<std::string, std::pair<double, double>>& sizes) {
  if (!c.art.empty()) {
    auto& s = sizes[c.art];
    s.first = std::max(s.first, c.width);
    s.second = std::max(s.second, c.height);
  }
  for (const auto& ch : c.children()) collectSizes(*ch, sizes);
}

// Where texts and framed pictures (the carousel dots, star badges) are drawn, in stage
// coordinates, below a control placed at (ox, oy) with scale (sx, sy).
void collectMarks(const Control& c, double ox, double oy, double sx, double sy, std::vector<Rect>& out) {
  const double x = ox + c.x * sx, y = oy + c.y * sy, csx = sx * c.scaleX, csy = sy * c.scaleY;
  if (c.kind() == ControlKind::Text || c.kind() == ControlKind::Clip)
    out.push_back(Rect{x, y, c.width * csx, c.height * csy});
  for (const auto& ch : c.children()) collectMarks(*ch, x, y, csx, csy, out);
}

// For every picture of the document, the areas of it that texts and framed pictures on the
// same screen cover, in the picture's own pixels (its art painted at artW x artH), so its
// sky leaves them clear of stars and sparkles.
std::map<std::string, std::vector<art::Area>> marksOnPictures(
    const ScreenDocument& doc, const std::map<std::string, std::pair<double, double>>& sizes) {
  std::map<std::string, std::vector<art::Area>> out;
  for (const auto& [n, pos] : doc.positions) {
    std::vector<Rect> marks;
    for (const auto& c : pos.controls) collectMarks(*c, 0, 0, 1, 1, marks);
    // The main menu's carousel shows one planet at a time, in the middle of the stage, with
    // its name under it.
    if (pos.label == "maina")
      for (const auto& [name, sym] : doc.symbols) collectMarks(*sym, doc.width / 2, doc.height / 2, 1, 1, marks);
    for (const auto& c : pos.controls) {
      if (c->kind() != ControlKind::Picture || c->art.empty() || c->width <= 0 || c->height <= 0) continue;
      auto size = sizes.find(c->art);
      if (size == sizes.end()) continue;
      const double kx = size->second.first / c->width, ky = size->second.second / c->height;
      const Rect pic{c->x, c->y, c->width, c->height};
      for (const Rect& m : marks) {
        if (m.x >= pic.x + pic.w || m.x + m.w <= pic.x || m.y >= pic.y + pic.h || m.y + m.h <= pic.y) continue;
        out[c->art].push_back(art::Area{static_cast<float>((m.x - pic.x) * kx), static_cast<float>((m.y - pic.y) * ky),
                                        static_cast<float>(m.w * kx), static_cast<float>(m.h * ky)});
      }
    }
  }
  return out;
}

bool safeRelative(const std::string& file) {
  std::filesystem::path p(file);
  if (p.is_absolute() || file.find('\\') != std::string::npos) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return !file.empty();
}

}  // namespace

int runArtworkCommand(int argc, char** argv) {
  auto opts = CliOptions::parse(argc, argv);
  if (!opts) return 2;
  const std::string out = opts->get("out"), docFile = opts->get("doc");
  if (out.empty() || docFile.empty()) return commandUsage(argv[0]);
  std::string error;
  auto doc = ScreenDocument::load(docFile, error);
  if (!doc) {
    std::fprintf(stderr, "artwork: %s\n", error.c_str());
    return 1;
  }
  TTF_Init();
  std::map<std::string, std::pair<double, double>> sizes;
  for (const auto& [n, pos] : doc->positions)
    for (const auto& c : pos.controls) collectSizes(*c, sizes);
  for (const auto& [n, sym] : doc->symbols) collectSizes(*sym, sizes);

  const auto marks = marksOnPictures(*doc, sizes);

  int failures = 0, written = 0;
  for (const auto& [key, file] : doc->art) {
    if (!safeRelative(file)) {
      std::fprintf(stderr, "artwork: skipping unsafe file name for %s\n", key.c_str());
      ++failures;
      continue;
    }
    int w = 0, h = 0;
    std::string base = key.substr(0, key.find('#'));
    auto it = sizes.find(key);
    if (it == sizes.end()) it = sizes.find(base);
    if (it != sizes.end() && it->second.first >= 1 && it->second.second >= 1) {
      w = static_cast<int>(std::lround(it->second.first));
      h = static_cast<int>(std::lround(it->second.second));
    } else if (!art::defaultArtSize(key, w, h)) {
      w = 200, h = 100;
    }
    art::Canvas canvas(w, h);
    auto clear = marks.find(key);
    if (!art::paintArt(key, canvas, clear == marks.end() ? std::vector<art::Area>{} : clear->second)) {
      // A typo in the document's art table would otherwise ship a picture of nothing.
      std::fprintf(stderr, "artwork: unknown art key %s: no painter draws it\n", key.c_str());
      ++failures;
      continue;
    }
    std::filesystem::path target = std::filesystem::path(out) / file;
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (!canvas.savePng(target.string(), error)) {
      std::fprintf(stderr, "artwork: cannot write %s: %s\n", target.string().c_str(), error.c_str());
      ++failures;
      continue;
    }
    ++written;
  }
  for (const auto& [name, file] : doc->sounds) {
    int planet = name.size() == 3 && name.rfind("vp", 0) == 0 ? name[2] - '0' : 1;
    if (!safeRelative(file)) {
      ++failures;
      continue;
    }
    std::filesystem::path target = std::filesystem::path(out) / file;
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    std::ofstream f(target, std::ios::binary);
    std::string wav = art::planetChimeWav(planet);
    f.write(wav.data(), static_cast<std::streamsize>(wav.size()));
    if (!f) {
      std::fprintf(stderr, "artwork: cannot write %s\n", target.string().c_str());
      ++failures;
      continue;
    }
    ++written;
  }
  TTF_Quit();
  std::printf("artwork: %d files written to %s\n", written, out.c_str());
  return failures ? 1 : 0;
}

}  // namespace kh::studio
