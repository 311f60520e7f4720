// The whole screen document: layout size, the timeline's positions, fonts, the art table
// (every art key a control names, plus the frame pictures and the art the code asks for by
// key), the planets' voice sounds and the planet symbols.
#include <algorithm>
#include <map>
#include <set>

#include "tools/studio/studio_screens.h"

namespace kh::studio {

namespace {

constexpr int kTotalPositions = 231;

void collectArt(const ScreenJson& control, std::set<std::string>& keys) {
  if (auto it = control.find("art"); it != control.end()) {
    const std::string key = it->get<std::string>();
    keys.insert(key);
    if (auto f = control.find("frames"); f != control.end())
      for (int k = 1; k <= f->get<int>(); ++k) keys.insert(key + "#" + std::to_string(k));
  }
  if (auto it = control.find("children"); it != control.end())
    for (const auto& c : *it) collectArt(c, keys);
}

std::string artFile(const std::string& key) {
  std::string file = key;
  std::replace(file.begin(), file.end(), '#', '_');
  return "art/" + file + ".png";
}

}  // namespace

ScreenJson screenDocument() {
  std::vector<ScreenJson> positions = startAndMenuPositions();
  for (const Book& b : books()) {
    positions.push_back(bookScreen(b));
    for (auto& p : lessonScreens(b)) positions.push_back(std::move(p));
  }
  positions.push_back(playerPosition());
  for (auto& p : reportPositions()) positions.push_back(std::move(p));
  std::stable_sort(positions.begin(), positions.end(), [](const ScreenJson& a, const ScreenJson& b) {
    return a["position"].get<int>() < b["position"].get<int>();
  });
  const ScreenJson symbols = planetSymbols();

  // Art the code draws by key: progress bars, and the five positions of a star badge.
  std::set<std::string> art = {"progress_track", "progress_fill", "star"};
  for (int k = 1; k <= 5; ++k) art.insert("star#" + std::to_string(k));
  for (const auto& p : positions)
    for (const auto& c : p["controls"]) collectArt(c, art);
  for (const auto& [name, s] : symbols.items()) collectArt(s, art);

  ScreenJson doc;
  doc["layout"] = {{"width", static_cast<int>(kStageW)}, {"height", static_cast<int>(kStageH)}};
  doc["totalPositions"] = kTotalPositions;
  doc["fonts"] = {{"glyph", "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf"},
                  {"latin", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"},
                  {"persian", "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf"}};
  ScreenJson artTable = ScreenJson::object();
  for (const std::string& key : art) artTable[key] = artFile(key);
  doc["art"] = std::move(artTable);
  ScreenJson sounds = ScreenJson::object();
  for (int n = 1; n <= 8; ++n) sounds["vp" + std::to_string(n)] = "sounds/vp" + std::to_string(n) + ".wav";
  doc["sounds"] = std::move(sounds);
  doc["symbols"] = symbols;
  doc["positions"] = positions;
  return doc;
}

std::string screenDocumentText() { return screenDocument().dump(1, ' ', false) + "\n"; }

}  // namespace kh::studio
