/*
 * Reads the player's layout by finding the position labelled "loader" and copying its named
 * numbers over the struct's defaults.
 */
#include "lessons/player_layout.h"

#include <utility>

namespace kh {

PlayerLayout readPlayerLayout(const ScreenDocument& document, DebugLog& log) {
  PlayerLayout layout;
  const PositionSpec* screen = nullptr;
  // The loop runs to the end, so if several positions carry the label, the last one counts.
  for (const auto& [at, entry] : document.positions)
    if (entry.label == "loader") screen = &entry;
  if (!screen) {
    log.trace("LOG ERROR: the screen document has no player screen");
    return layout;
  }
  // Pairs each document name with the field it fills; a new layout number needs a row here as well
  // as a field.
  const std::pair<const char*, double*> numbers[] = {
      {"seekLength", &layout.seekLength},
      {"panelYWithSeekBar", &layout.panelYWithSeekBar},
      {"panelYWithoutSeekBar", &layout.panelYWithoutSeekBar},
      {"panelYLowered", &layout.panelYLowered},
      {"backYWithSeekBar", &layout.backYWithSeekBar},
      {"backYWithoutSeekBar", &layout.backYWithoutSeekBar},
      {"movieScale", &layout.movieScale},
      {"movieX", &layout.movieX},
      {"movieY", &layout.movieY},
  };
  for (const auto& [name, target] : numbers) {
    auto it = screen->numbers.find(name);
    if (it == screen->numbers.end()) log.trace(std::string("LOG ERROR: the player screen has no number ") + name);
    else *target = it->second;
  }
  return layout;
}

}  // namespace kh
