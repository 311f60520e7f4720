/*
 * Reads the JSON screen document into prototype controls and places copies of them on the stage as
 * the timeline moves. load reads the text and parse builds the document, where the first error
 * ends the work and leaves one message in the caller's string. Prototypes are never shown
 * themselves: makeSymbol and ScreenPlacer::arrive clone them, so changes to a shown control do not
 * reach the document. The span stored in placedFrom and placedUntil during parsing is what arrive
 * later uses to decide which controls stay.
 */
#include "platform/display/screen_document.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <sstream>

#include "platform/base/cp1252.h"
#include "platform/base/files.h"
#include "platform/base/one_line.h"

namespace kh {

using nlohmann::json;

namespace {

// Bounds of the document's numbers. Whole numbers are read as whole numbers (a fraction, a
// string or a value past its bounds fails the document, never a cast out of range), and
// real ones are kept within what the display can place and draw.
constexpr std::int64_t kMaxPositions = 100000;
// This and the other whole-number limits fit an int, which the casts in Numbers::whole depend on.
constexpr std::int64_t kMaxFrames = 100000;
constexpr double kMaxCoordinate = 1e6;  // x, y, w, h
constexpr double kMaxScale = 1000;
constexpr double kMaxFontSize = 1000;
constexpr double kMaxLayoutSide = 16384;

// Reads the numbers of one part of the document ("position 85", "control 'dl_411'"), and
// names that part and the key in the one line a bad number fails the document with.
class Numbers {
 public:
  // The error string is held by reference and must outlive this object; it is written only when a
  // value is refused.
  Numbers(std::string& error, std::string where) : error_(error), where_(std::move(where)) {}

  // A whole number from lo to hi; fallback when the key is absent.
  bool whole(const json& o, const char* key, std::int64_t lo, std::int64_t hi, std::int64_t fallback, int& out) {
    auto it = o.find(key);
    if (it == o.end()) {
      out = static_cast<int>(fallback);
      return true;
    }
    const json& v = *it;
    bool inBounds = false;
    std::int64_t n = 0;
    // The parser stores non-negative whole numbers as unsigned, so they are compared as unsigned
    // first. A value above the signed range would otherwise turn negative in the cast. This needs
    // hi to be 0 or more.
    if (v.is_number_unsigned()) {
      const auto u = v.get<std::uint64_t>();
      inBounds = u <= static_cast<std::uint64_t>(hi) && static_cast<std::int64_t>(u) >= lo;
      n = inBounds ? static_cast<std::int64_t>(u) : 0;
    } else if (v.is_number_integer()) {
      n = v.get<std::int64_t>();
      inBounds = n >= lo && n <= hi;
    } else if (v.is_number_float()) {
      const double d = v.get<double>();
      // A number written with a decimal point passes if it has no fraction: 3.0 is read as 3,
      // while 3.5 is refused.
      inBounds = std::floor(d) == d && d >= static_cast<double>(lo) && d <= static_cast<double>(hi);
      n = inBounds ? static_cast<std::int64_t>(d) : 0;
    }
    if (!inBounds) return bad(key, v, "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    out = static_cast<int>(n);
    return true;
  }

  // A number from lo to hi; fallback when the key is absent.
  bool real(const json& o, const char* key, double lo, double hi, double fallback, double& out) {
    auto it = o.find(key);
    if (it == o.end()) {
      out = fallback;
      return true;
    }
    // A value that is not a number becomes NaN, which fails both comparisons below. The test is
    // written as a negated range for that reason; d < lo || d > hi would let NaN through.
    const double d = it->is_number() ? it->get<double>() : std::nan("");
    if (!(d >= lo && d <= hi)) return bad(key, *it, "a number from " + shortText(lo) + " to " + shortText(hi));
    out = d;
    return true;
  }

  // A colour: "#rrggbb", "#rrggbbaa" or a 32-bit ARGB number. A text of another form
  // gives textFallback; an absent key leaves out as it is.
  bool color(const json& o, const char* key, std::uint32_t textFallback, std::uint32_t& out) {
    auto it = o.find(key);
    if (it == o.end()) return true;
    if (it->is_number()) {
      // A double holds every 32-bit whole number exactly, so nothing is lost on the way to the
      // cast.
      const double d = it->get<double>();
      if (!(d >= 0 && d <= 4294967295.0 && std::floor(d) == d)) return bad(key, *it, "a 32-bit colour");
      out = static_cast<std::uint32_t>(d);
      return true;
    }
    out = parseColorText(*it, textFallback);
    return true;
  }

 private:
  static std::string shortText(double d) {
    std::ostringstream s;
    s << d;
    return s.str();
  }
  static std::uint32_t parseColorText(const json& v, std::uint32_t fallback) {
    // A value that is neither text nor a number, such as true or null, also ends in the fallback
    // instead of failing the document.
    if (!v.is_string()) return fallback;
    std::string s = v.get<std::string>();
    if (!s.empty() && s[0] == '#') s = s.substr(1);
    if (s.size() != 6 && s.size() != 8) return fallback;
    std::uint32_t c = 0;
    for (char ch : s) {
      c <<= 4;
      if (ch >= '0' && ch <= '9') c |= static_cast<std::uint32_t>(ch - '0');
      else if (ch >= 'a' && ch <= 'f') c |= static_cast<std::uint32_t>(ch - 'a' + 10);
      else if (ch >= 'A' && ch <= 'F') c |= static_cast<std::uint32_t>(ch - 'A' + 10);
      else return fallback;
    }
    // Six digits carry no alpha and are made opaque: "#336699" becomes 0xff336699.
    return s.size() == 6 ? (0xff000000u | c) : c;
  }
  bool bad(const char* key, const json& v, const std::string& wanted) {
    // The replace handler keeps dump from throwing on text that is not valid UTF-8. Long values
    // are cut to 40 bytes so that the message stays short.
    std::string shown = v.dump(-1, ' ', false, json::error_handler_t::replace);
    if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
    error_ = where_ + ": '" + key + "' is " + shown + ", not " + wanted;
    // Always false, so that a reader can report and fail in a single return.
    return false;
  }

  std::string& error_;
  std::string where_;
};

// A key of the wrong type counts as absent, so a bad text falls back quietly where a bad number
// fails the document.
std::string textField(const json& o, const char* key, const std::string& fallback = {}) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Builds a control and, by calling itself, its children; null means error has been set.
// defaultName is used for this control only, since the calls for children do not pass it on.
std::shared_ptr<Control> parseControl(const json& o, std::string& error, int depth, const std::string& where,
                                      const std::string& defaultName = {}) {
  // The outermost control has depth 0, so 17 levels are accepted. The limit bounds the recursion,
  // and with it the later recursive walks such as clone.
  if (depth > 16) {
    error = "controls nested too deeply";
    return nullptr;
  }
  if (!o.is_object()) {
    error = "a control is not an object";
    return nullptr;
  }
  ControlKind kind = ControlKind::Container;
  std::string kindText = textField(o, "kind", "container");
  if (!parseControlKind(kindText, kind)) {
    error = "unknown control kind '" + kindText + "'";
    return nullptr;
  }
  auto c = Control::make(textField(o, "name", defaultName), kind);
  Numbers n(error, where + ", control '" + c->name() + "'");
  double scale = 1;
  // The order matters in two places. "scale" is read first as the fallback of scaleX and scaleY,
  // so scale 2 with scaleY 3 gives 2 and 3. "frames" is read before "frame", whose upper limit it
  // sets. The chain stops at the first bad value, so its message is the one kept.
  if (!n.real(o, "x", -kMaxCoordinate, kMaxCoordinate, 0, c->x) ||
      !n.real(o, "y", -kMaxCoordinate, kMaxCoordinate, 0, c->y) ||
      !n.real(o, "w", -kMaxCoordinate, kMaxCoordinate, 0, c->width) ||
      !n.real(o, "h", -kMaxCoordinate, kMaxCoordinate, 0, c->height) ||
      !n.real(o, "scale", -kMaxScale, kMaxScale, 1, scale) ||
      !n.real(o, "scaleX", -kMaxScale, kMaxScale, scale, c->scaleX) ||
      !n.real(o, "scaleY", -kMaxScale, kMaxScale, scale, c->scaleY) ||
      !n.whole(o, "frames", 1, kMaxFrames, kind == ControlKind::Toggle ? 2 : 1, c->totalFrames) ||
      !n.whole(o, "frame", 1, c->totalFrames, 1, c->frame) || !n.real(o, "size", 0, kMaxFontSize, 28, c->fontSize) ||
      !n.color(o, "color", c->color, c->color) || !n.color(o, "fill", 0, c->fill))
    return nullptr;
  // A scroll window onto the children: {"x", "y", "w", "h"} in the control's own coordinates.
  if (auto it = o.find("scroll"); it != o.end() && it->is_object()) {
    // A side left out is 0, so a window needs both w and h to show any of its children.
    Numbers window(error, where + ", scroll window of '" + c->name() + "'");
    Rect r;
    if (!window.real(*it, "x", -kMaxCoordinate, kMaxCoordinate, 0, r.x) ||
        !window.real(*it, "y", -kMaxCoordinate, kMaxCoordinate, 0, r.y) ||
        !window.real(*it, "w", -kMaxCoordinate, kMaxCoordinate, 0, r.w) ||
        !window.real(*it, "h", -kMaxCoordinate, kMaxCoordinate, 0, r.h))
      return nullptr;
    c->scrollRect = r;
  }
  if (auto it = o.find("visible"); it != o.end() && it->is_boolean()) c->visible = it->get<bool>();
  if (auto it = o.find("interactive"); it != o.end() && it->is_boolean()) c->interactive = it->get<bool>();
  if (auto it = o.find("play"); it != o.end() && it->is_boolean()) c->autoPlay = it->get<bool>();
  // "text" is our own UTF-8 text; "glyphs" holds display-font glyph codes written as the
  // Windows-1252 characters of their bytes.
  if (o.contains("glyphs")) c->text = glyphBytes(textField(o, "glyphs"));
  else c->text = textField(o, "text");
  c->font = textField(o, "font", o.contains("glyphs") ? "glyph" : "latin");
  c->align = textField(o, "align", "center");
  c->art = textField(o, "art");
  if (auto it = o.find("children"); it != o.end()) {
    if (!it->is_array()) {
      error = "children of '" + c->name() + "' are not a list";
      return nullptr;
    }
    // Children keep the list's order, so the last one lies on top and is hit-tested first. One bad
    // child fails the whole control.
    for (const auto& ch : *it) {
      auto child = parseControl(ch, error, depth + 1, where);
      if (!child) return nullptr;
      c->addChild(child);
    }
  }
  return c;
}

std::optional<ScreenDocument> parseDocument(const std::string& text, std::string& error) {
  // With exceptions turned off, bad JSON comes back as a discarded value, which is tested next.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "the screen document is not valid JSON";
    return std::nullopt;
  }
  ScreenDocument d;
  Numbers top(error, "the screen document");
  if (auto it = doc.find("layout"); it != doc.end() && it->is_object()) {
    Numbers layout(error, "the layout");
    // The defaults of ScreenDocument serve as fallbacks, so a layout may give just one side.
    if (!layout.real(*it, "width", 1, kMaxLayoutSide, d.width, d.width) ||
        !layout.real(*it, "height", 1, kMaxLayoutSide, d.height, d.height))
      return std::nullopt;
  }
  if (!top.whole(doc, "totalPositions", 1, kMaxPositions, 1, d.totalPositions)) return std::nullopt;
  for (const char* table : {"art", "sounds", "fonts"}) {
    auto it = doc.find(table);
    if (it == doc.end()) continue;
    if (!it->is_object()) {
      error = std::string("'") + table + "' is not an object";
      return std::nullopt;
    }
    auto& target = std::string(table) == "art" ? d.art : std::string(table) == "sounds" ? d.sounds : d.fonts;
    // Entries that are not texts are skipped without an error.
    for (auto& [k, v] : it->items())
      if (v.is_string()) target[k] = v.get<std::string>();
  }
  if (auto it = doc.find("symbols"); it != doc.end() && it->is_object()) {
    for (auto& [name, entry] : it->items()) {
      // The symbol's key becomes the control's name unless the entry has a name of its own.
      auto c = parseControl(entry, error, 0, "symbol '" + name + "'", name);
      if (!c) return std::nullopt;
      d.symbols[name] = c;
    }
  }
  auto it = doc.find("positions");
  if (it == doc.end() || !it->is_array()) {
    error = "the screen document has no list of positions";
    return std::nullopt;
  }
  for (const auto& p : *it) {
    if (!p.is_object()) {
      error = "a position is not an object";
      return std::nullopt;
    }
    int n = 0;
    if (!Numbers(error, "a position").whole(p, "position", 1, kMaxPositions, 0, n)) return std::nullopt;
    // 0 lies outside the accepted range, so it can only be the fallback for an absent key.
    if (n == 0) {
      error = "a position has no number";
      return std::nullopt;
    }
    const std::string where = "position " + std::to_string(n);
    // A number listed twice shares one entry: the later label replaces the earlier one and the
    // controls are added to those already there.
    PositionSpec& entry = d.positions[n];
    entry.label = textField(p, "label");
    // Without "until" a position covers only itself. With position 5 until 9, a control lasts from
    // 5 to 9 unless its own "until" says otherwise, say 7 or 12; neither may end before 5.
    int until = n;
    if (!Numbers(error, where).whole(p, "until", n, kMaxPositions, n, until)) return std::nullopt;
    if (auto ns = p.find("numbers"); ns != p.end()) {
      if (!ns->is_object()) {
        error = "numbers of " + where + " are not an object";
        return std::nullopt;
      }
      Numbers numbers(error, where + ", numbers");
      for (const auto& [key, value] : ns->items())
        if (!numbers.real(*ns, key.c_str(), -kMaxCoordinate, kMaxCoordinate, 0, entry.numbers[key]))
          return std::nullopt;
    }
    if (auto cs = p.find("controls"); cs != p.end()) {
      if (!cs->is_array()) {
        error = "controls of " + where + " are not a list";
        return std::nullopt;
      }
      for (const auto& cj : *cs) {
        auto c = parseControl(cj, error, 0, where);
        if (!c) return std::nullopt;
        c->placedFrom = n;
        if (!Numbers(error, where + ", control '" + c->name() + "'")
                 .whole(cj, "until", n, kMaxPositions, until, c->placedUntil))
          return std::nullopt;
        entry.controls.push_back(c);
      }
    }
    // The total grows to the highest position listed, whatever the order of the list.
    if (n > d.totalPositions) d.totalPositions = n;
  }
  return d;
}

}  // namespace

std::optional<ScreenDocument> ScreenDocument::parse(const std::string& text, std::string& error) {
  auto doc = parseDocument(text, error);
  // The reason is one line whatever names of the document it quotes.
  if (!doc) error = oneLine(error);
  return doc;
}

std::optional<ScreenDocument> ScreenDocument::load(const std::filesystem::path& file, std::string& error) {
  auto text = files::readAll(file, error);
  if (!text) return std::nullopt;
  return parse(*text, error);
}

// The pointer leads into the map and is valid only while that entry exists.
const PositionSpec* ScreenDocument::position(int n) const {
  auto it = positions.find(n);
  return it == positions.end() ? nullptr : &it->second;
}

std::shared_ptr<Control> ScreenDocument::makeSymbol(const std::string& name) const {
  auto it = symbols.find(name);
  if (it == symbols.end()) return nullptr;
  auto c = it->second->clone();
  // A zero span makes arrive pass over the symbol, so it stays until code removes it.
  c->placedFrom = 0;
  c->placedUntil = 0;
  return c;
}

// Only the target position matters: first the controls whose span misses it leave, then those
// listed at it are added. The new ones are fresh clones without handlers, so behaviour has to be
// bound after each arrival.
void ScreenPlacer::arrive(int, int to) {
  Control& root = stage_.root();
  // Controls placed by earlier positions leave unless their span covers the new position.
  std::vector<Control*> leaving;
  std::size_t placedCount = 0;
  for (const auto& c : root.children()) {
    if (c->placedFrom == 0) continue;
    if (to < c->placedFrom || to > c->placedUntil) leaving.push_back(c.get());
  }
  for (Control* c : leaving) root.removeChild(c);
  // The number of timeline controls that stay is the index for the next one. With two of them
  // below one control added by putOnTop, a new control goes in at index 2, between them and it.
  for (const auto& c : root.children())
    if (c->placedFrom != 0) ++placedCount;
  const PositionSpec* entry = doc_.position(to);
  if (!entry) return;
  for (const auto& proto : entry->controls) {
    // A control that spans from an earlier position is already there.
    bool present = false;
    // Matters when the timeline goes back inside a span: a control placed at 5 and lasting until 9
    // is still there on a return from 7 to 5. Names must be unique among a position's outer
    // controls, as a second one of the same name is taken for the first and not placed.
    for (const auto& c : root.children())
      if (c->placedFrom == proto->placedFrom && c->name() == proto->name()) present = true;
    if (present) continue;
    root.insertChild(proto->clone(), placedCount++);
  }
}

}  // namespace kh
