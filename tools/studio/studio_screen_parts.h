// Building blocks of the screen document: one control as the screen editor writes it
// (name, kind, artwork, geometry, visibility, text, children), emitted with its keys in
// one fixed order so the generated file reads the same on every run.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kh::studio {

using ScreenJson = nlohmann::ordered_json;

struct Box {
  double x = 0, y = 0, w = 0, h = 0;
};

struct Ctl {
  std::string name;
  std::string kind;
  std::string art;
  Box box;
  int frames = 0;           // clips and toggles: frames of the art ("<art>#<k>")
  bool visible = true;      // false: hidden when placed
  bool interactive = true;  // false: taps pass through
  bool hasText = false;
  std::string text;    // UTF-8 ("font" latin or persian)
  std::string glyphs;  // display-font glyph codes as their Windows-1252 characters
  std::string font;    // "latin" (the default), "glyph", "persian"
  double size = 0;     // font size
  std::string color;   // "#rrggbb"
  std::string fill;    // "#aarrggbb"
  std::string align;   // texts: "left", "right" (centred when empty); progress bars: "right" fills from the right
  bool play = false;   // a clip that plays on its own
  std::optional<Box> scroll;  // a scroll window onto the children, in the control's coordinates
  std::vector<Ctl> children;

  static Ctl picture(std::string name, std::string art, Box b);
  // A picture of `frames` frames of its art, shown one at a time (stars, dots, a spinner).
  static Ctl clip(std::string name, std::string art, Box b, int frames);
  static Ctl label(std::string name, Box b, std::string utf8, double size);
  static Ctl button(std::string name, Box b, std::string art);
  static Ctl container(std::string name, Box b);
  static Ctl progress(std::string name, Box b);

  Ctl& hidden() {
    visible = false;
    return *this;
  }
  Ctl& withFont(std::string f) {
    font = std::move(f);
    return *this;
  }
  Ctl& withColor(std::string c) {
    color = std::move(c);
    return *this;
  }
  Ctl& withArt(std::string a) {
    art = std::move(a);
    return *this;
  }
  Ctl& withAlign(std::string a) {
    align = std::move(a);
    return *this;
  }
  Ctl& with(Ctl child) {
    children.push_back(std::move(child));
    return *this;
  }
  Ctl& withScroll(Box window) {
    scroll = window;
    return *this;
  }

  ScreenJson toJson() const;
};

// A whole number as an integer, anything else as a double.
ScreenJson number(double v);

// One timeline position of the document.
ScreenJson position(int n, const std::string& label, const std::vector<Ctl>& controls, int until = 0);

}  // namespace kh::studio
