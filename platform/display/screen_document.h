// The screen document: the screen editor's output, a JSON file in the assets folder that
// lists the layout size, the labels of the timeline, each position's controls (names,
// kinds, geometry, artwork, texts, initial visibility), the library symbols created by
// name, and the artwork and sound files. Code binds behaviour to controls by name.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/display.h"

namespace kh {

struct PositionSpec {
  std::string label;
  std::vector<std::shared_ptr<const Control>> controls;  // prototypes, cloned on arrival
  // Named layout numbers of the screen that code reads (the player's panel heights).
  std::map<std::string, double> numbers;
};

class ScreenDocument {
 public:
  // Parses the document; on failure returns nullopt and sets error.
  static std::optional<ScreenDocument> parse(const std::string& json, std::string& error);
  static std::optional<ScreenDocument> load(const std::filesystem::path& file, std::string& error);

  double width = 1024, height = 768;
  int totalPositions = 1;
  std::map<int, PositionSpec> positions;
  std::map<std::string, std::shared_ptr<const Control>> symbols;
  std::map<std::string, std::string> art;     // art key -> file relative to the assets folder
  std::map<std::string, std::string> sounds;  // sound name -> file relative to the assets folder
  std::map<std::string, std::string> fonts;   // font key -> font file (absolute or relative)

  const PositionSpec* position(int n) const;
  // A new instance of a library symbol, or nullptr.
  std::shared_ptr<Control> makeSymbol(const std::string& name) const;
};

// Keeps the display in step with the timeline: on arrival at a position, controls of the
// previous positions whose span has ended leave the display, and the new position's
// controls are placed below everything code has put on top.
class ScreenPlacer {
 public:
  ScreenPlacer(Stage& stage, const ScreenDocument& doc) : stage_(stage), doc_(doc) {}
  void arrive(int from, int to);

 private:
  Stage& stage_;
  const ScreenDocument& doc_;
};

}  // namespace kh
