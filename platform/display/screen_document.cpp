#include "platform/display/screen_document.h"

#include <nlohmann/json.hpp>

#include "platform/base/cp1252.h"
#include "platform/base/files.h"

namespace kh {

using nlohmann::json;

namespace {

std::uint32_t parseColor(const json& v, std::uint32_t fallback) {
  if (v.is_number_unsigned()) return v.get<std::uint32_t>();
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
  return s.size() == 6 ? (0xff000000u | c) : c;
}

double num(const json& o, const char* key, double fallback) {
  auto it = o.find(key);
  return it != o.end() && it->is_number() ? it->get<double>() : fallback;
}

std::string str(const json& o, const char* key, const std::string& fallback = {}) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::shared_ptr<Control> parseControl(const json& o, std::string& error, int depth,
                                      const std::string& defaultName = {}) {
  if (depth > 16) {
    error = "controls nested too deeply";
    return nullptr;
  }
  if (!o.is_object()) {
    error = "a control is not an object";
    return nullptr;
  }
  ControlKind kind = ControlKind::Container;
  std::string kindText = str(o, "kind", "container");
  if (!parseControlKind(kindText, kind)) {
    error = "unknown control kind '" + kindText + "'";
    return nullptr;
  }
  auto c = Control::make(str(o, "name", defaultName), kind);
  c->x = num(o, "x", 0);
  c->y = num(o, "y", 0);
  c->width = num(o, "w", 0);
  c->height = num(o, "h", 0);
  double scale = num(o, "scale", 1);
  c->scaleX = num(o, "scaleX", scale);
  c->scaleY = num(o, "scaleY", scale);
  // A scroll window onto the children: {"x", "y", "w", "h"} in the control's own coordinates.
  if (auto it = o.find("scroll"); it != o.end() && it->is_object())
    c->scrollRect = Rect{num(*it, "x", 0), num(*it, "y", 0), num(*it, "w", 0), num(*it, "h", 0)};
  if (auto it = o.find("visible"); it != o.end() && it->is_boolean()) c->visible = it->get<bool>();
  if (auto it = o.find("interactive"); it != o.end() && it->is_boolean()) c->interactive = it->get<bool>();
  if (auto it = o.find("play"); it != o.end() && it->is_boolean()) c->autoPlay = it->get<bool>();
  c->frame = static_cast<int>(num(o, "frame", 1));
  c->totalFrames = static_cast<int>(num(o, "frames", kind == ControlKind::Toggle ? 2 : 1));
  // "text" is our own UTF-8 text; "glyphs" holds display-font glyph codes written as the
  // Windows-1252 characters of their bytes.
  if (o.contains("glyphs")) c->text = glyphBytes(str(o, "glyphs"));
  else c->text = str(o, "text");
  c->font = str(o, "font", o.contains("glyphs") ? "glyph" : "latin");
  c->fontSize = num(o, "size", 28);
  if (auto it = o.find("color"); it != o.end()) c->color = parseColor(*it, c->color);
  if (auto it = o.find("fill"); it != o.end()) c->fill = parseColor(*it, 0);
  c->align = str(o, "align", "center");
  c->art = str(o, "art");
  if (auto it = o.find("children"); it != o.end()) {
    if (!it->is_array()) {
      error = "children of '" + c->name() + "' are not a list";
      return nullptr;
    }
    for (const auto& ch : *it) {
      auto child = parseControl(ch, error, depth + 1);
      if (!child) return nullptr;
      c->addChild(child);
    }
  }
  return c;
}

}  // namespace

std::optional<ScreenDocument> ScreenDocument::parse(const std::string& text, std::string& error) {
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "the screen document is not valid JSON";
    return std::nullopt;
  }
  ScreenDocument d;
  if (auto it = doc.find("layout"); it != doc.end() && it->is_object()) {
    d.width = num(*it, "width", d.width);
    d.height = num(*it, "height", d.height);
  }
  d.totalPositions = static_cast<int>(num(doc, "totalPositions", 1));
  for (const char* table : {"art", "sounds", "fonts"}) {
    auto it = doc.find(table);
    if (it == doc.end()) continue;
    if (!it->is_object()) {
      error = std::string("'") + table + "' is not an object";
      return std::nullopt;
    }
    auto& target = std::string(table) == "art" ? d.art : std::string(table) == "sounds" ? d.sounds : d.fonts;
    for (auto& [k, v] : it->items())
      if (v.is_string()) target[k] = v.get<std::string>();
  }
  if (auto it = doc.find("symbols"); it != doc.end() && it->is_object()) {
    for (auto& [name, entry] : it->items()) {
      auto c = parseControl(entry, error, 0, name);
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
    int n = static_cast<int>(num(p, "position", 0));
    if (n < 1 || n > 100000) {
      error = "a position number is out of range";
      return std::nullopt;
    }
    PositionSpec& entry = d.positions[n];
    entry.label = str(p, "label");
    int until = static_cast<int>(num(p, "until", n));
    if (auto cs = p.find("controls"); cs != p.end()) {
      if (!cs->is_array()) {
        error = "controls of position " + std::to_string(n) + " are not a list";
        return std::nullopt;
      }
      for (const auto& cj : *cs) {
        auto c = parseControl(cj, error, 0);
        if (!c) return std::nullopt;
        c->placedFrom = n;
        c->placedUntil = static_cast<int>(num(cj, "until", until));
        entry.controls.push_back(c);
      }
    }
    if (n > d.totalPositions) d.totalPositions = n;
  }
  return d;
}

std::optional<ScreenDocument> ScreenDocument::load(const std::filesystem::path& file, std::string& error) {
  auto text = files::readAll(file, error);
  if (!text) return std::nullopt;
  return parse(*text, error);
}

const PositionSpec* ScreenDocument::position(int n) const {
  auto it = positions.find(n);
  return it == positions.end() ? nullptr : &it->second;
}

std::shared_ptr<Control> ScreenDocument::makeSymbol(const std::string& name) const {
  auto it = symbols.find(name);
  if (it == symbols.end()) return nullptr;
  auto c = it->second->clone();
  c->placedFrom = 0;
  c->placedUntil = 0;
  return c;
}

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
  for (const auto& c : root.children())
    if (c->placedFrom != 0) ++placedCount;
  const PositionSpec* entry = doc_.position(to);
  if (!entry) return;
  for (const auto& proto : entry->controls) {
    // A control that spans from an earlier position is already there.
    bool present = false;
    for (const auto& c : root.children())
      if (c->placedFrom == proto->placedFrom && c->name() == proto->name()) present = true;
    if (present) continue;
    root.insertChild(proto->clone(), placedCount++);
  }
}

}  // namespace kh
