/*
 * Builds ordered JSON for screen controls and timeline positions. The factories set a control's
 * kind, box and defaults; toJson then turns it and its children into JSON recursively, and
 * position gathers a list of controls under one timeline number. Keys come out in the order they
 * are first assigned, so moving an assignment changes the generated text.
 */
#include "tools/studio/studio_screen_parts.h"

#include <cmath>

namespace kh::studio {

ScreenJson number(double v) {
  // The bound keeps the cast within long long: 1024.0 becomes 1024, while 0.5, infinities and NaN
  // stay doubles.
  if (std::floor(v) == v && std::fabs(v) < 1e12) return ScreenJson(static_cast<long long>(v));
  return ScreenJson(v);
}

Ctl Ctl::picture(std::string name, std::string art, Box b) {
  Ctl c;
  c.name = std::move(name);
  c.kind = "picture";
  c.art = std::move(art);
  c.box = b;
  c.interactive = false;
  return c;
}

Ctl Ctl::clip(std::string name, std::string art, Box b, int frames) {
  Ctl c = picture(std::move(name), std::move(art), b);
  c.kind = "clip";
  c.frames = frames;
  return c;
}

Ctl Ctl::label(std::string name, Box b, std::string utf8, double size) {
  Ctl c;
  c.name = std::move(name);
  c.kind = "text";
  c.box = b;
  c.interactive = false;
  c.hasText = true;
  c.text = std::move(utf8);
  c.size = size;
  return c;
}

Ctl Ctl::button(std::string name, Box b, std::string art) {
  Ctl c;
  c.name = std::move(name);
  c.kind = "button";
  c.box = b;
  c.art = std::move(art);
  return c;
}

Ctl Ctl::container(std::string name, Box b) {
  Ctl c;
  c.name = std::move(name);
  c.kind = "container";
  c.box = b;
  return c;
}

Ctl Ctl::progress(std::string name, Box b) {
  Ctl c;
  c.name = std::move(name);
  c.kind = "progress";
  c.box = b;
  c.interactive = false;
  return c;
}

ScreenJson Ctl::toJson() const {
  ScreenJson j;
  j["name"] = name;
  j["kind"] = kind;
  if (!art.empty()) j["art"] = art;
  j["x"] = number(box.x);
  j["y"] = number(box.y);
  j["w"] = number(box.w);
  j["h"] = number(box.h);
  if (frames > 0) j["frames"] = frames;
  if (!visible) j["visible"] = false;
  if (!interactive) j["interactive"] = false;
  // Glyph codes win over text; hasText lets a label with an empty string still write its "text"
  // key.
  if (!glyphs.empty()) j["glyphs"] = glyphs;
  else if (hasText) j["text"] = text;
  if (!font.empty()) j["font"] = font;
  if (size > 0) j["size"] = number(size);
  if (!color.empty()) j["color"] = color;
  if (!fill.empty()) j["fill"] = fill;
  if (!align.empty()) j["align"] = align;
  if (play) j["play"] = true;
  if (scroll)
    j["scroll"] = {
        {"x", number(scroll->x)}, {"y", number(scroll->y)}, {"w", number(scroll->w)}, {"h", number(scroll->h)}};
  if (!children.empty()) {
    ScreenJson list = ScreenJson::array();
    for (const Ctl& c : children) list.push_back(c.toJson());
    j["children"] = std::move(list);
  }
  return j;
}

ScreenJson position(int n, const std::string& label, const std::vector<Ctl>& controls, int until) {
  ScreenJson p;
  p["position"] = n;
  if (!label.empty()) p["label"] = label;
  // The default of 0 leaves the key out, as does any end not past n: n=2 with until=83 writes it,
  // n=84 with until=0 does not.
  if (until > n) p["until"] = until;
  // Starting from an array makes an empty control list come out as [] rather than null.
  ScreenJson list = ScreenJson::array();
  for (const Ctl& c : controls) list.push_back(c.toJson());
  p["controls"] = std::move(list);
  return p;
}

}  // namespace kh::studio
