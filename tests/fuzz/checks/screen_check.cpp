/*
 * Loads the input as a screen document, checks its numbers and control trees against fixed bounds,
 * then plays it on a real stage and timeline. The playing part compares nothing: it exercises the
 * placing code, where a crash would show. Symbols are checked like placed controls and finally
 * built by name.
 */
#include <cmath>

#include "fuzz_checks.h"
#include "platform/display/display.h"
#include "platform/display/screen_document.h"
#include "platform/display/timeline.h"

namespace kh::fuzz {

namespace {

// The finite test turns away NaN and both infinities; the limit itself is allowed.
bool finiteAndBounded(double v) { return std::isfinite(v) && std::fabs(v) <= 1e6; }

std::string checkControl(const Control& c, int depth) {
  // Top-level controls start at depth 0, so depth 17 still passes. The test comes before the
  // recursion and so also bounds it.
  if (depth > 17) return "controls nested deeper than the loader allows";
  if (c.totalFrames < 1 || c.frame < 1 || c.frame > c.totalFrames)
    return "control '" + c.name() + "' on frame " + std::to_string(c.frame) + " of " + std::to_string(c.totalFrames);
  for (double v : {c.x, c.y, c.width, c.height, c.scaleX, c.scaleY, c.fontSize})
    if (!finiteAndBounded(v)) return "control '" + c.name() + "' holds an unbounded number";
  if (c.scrollRect)
    for (double v : {c.scrollRect->x, c.scrollRect->y, c.scrollRect->w, c.scrollRect->h})
      if (!finiteAndBounded(v)) return "control '" + c.name() + "' has an unbounded scroll window";
  for (const auto& child : c.children())
    if (std::string why = checkControl(*child, depth + 1); !why.empty()) return why;
  return {};
}

}  // namespace

std::string checkScreenDocument(std::string_view json) {
  std::string error;
  auto doc = ScreenDocument::parse(std::string(json), error);
  if (!doc) return oneLine(error) ? std::string() : "refused without a one-line reason";
  if (doc->totalPositions < 1 || doc->totalPositions > 100000)
    return "timeline of " + std::to_string(doc->totalPositions);
  // The limits are inclusive. In this negated form a NaN would fail too, since every comparison
  // with it is false.
  if (!(doc->width >= 1 && doc->width <= 16384 && doc->height >= 1 && doc->height <= 16384)) return "layout size";
  for (const auto& [n, entry] : doc->positions) {
    if (n < 1 || n > doc->totalPositions) return "position " + std::to_string(n) + " outside the timeline";
    for (const auto& c : entry.controls) {
      // A control listed under position 5 must have placedFrom 5 and placedUntil 5 or later.
      if (c->placedFrom != n || c->placedUntil < n) return "control '" + c->name() + "' placed before its position";
      if (std::string why = checkControl(*c, 0); !why.empty()) return why;
    }
  }
  for (const auto& [name, symbol] : doc->symbols)
    if (std::string why = checkControl(*symbol, 0); !why.empty()) return why;
  // The document drives a stage as the app's timeline does: each position with controls
  // entered in turn, then the first again.
  Stage stage(doc->width, doc->height);
  Timeline timeline(doc->totalPositions);
  ScreenPlacer placer(stage, *doc);
  // The hook must be set before the first gotoAndStop. It holds the placer by reference, so the
  // placer has to last as long as the timeline is driven.
  timeline.setArriveHook([&](int from, int to) { placer.arrive(from, to); });
  for (const auto& [n, entry] : doc->positions) timeline.setLabel(n, entry.label);
  for (const auto& [n, entry] : doc->positions) timeline.gotoAndStop(n);
  // An empty map has no first element to read, hence the test. With several positions this is a
  // jump backwards, which the ascending loop never makes.
  if (!doc->positions.empty()) timeline.gotoAndStop(doc->positions.begin()->first);
  for (const auto& [name, symbol] : doc->symbols)
    if (!doc->makeSymbol(name)) return "symbol '" + name + "' cannot be made";
  return {};
}

}  // namespace kh::fuzz
