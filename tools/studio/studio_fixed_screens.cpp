// Layouts of the fixed screens: start, intro, main menu (with the content panel of the
// start-up packages) and the planets. The movie player's screen has a file of its own
// (studio_player_screen.cpp), as the report card and its pages have
// (studio_report_screens.cpp).
#include "tools/studio/studio_screens.h"

#include "catalogue/catalogue.h"

namespace kh::studio {

Ctl fullPicture(const std::string& name, const std::string& art) {
  return Ctl::picture(name, art, {0, 0, kStageW, kStageH});
}

namespace {

// Where the pupil is on the carousel: one dot per planet, in the strip's order from the
// left, under the planet's name. The main menu lights dot index + 1; the dots take no taps.
Ctl carouselDots() {
  constexpr double kDot = 24;
  Ctl dots = Ctl::container("carousel_dots", {kStageW / 2 - 4 * kDot, 612, 8 * kDot, kDot});
  dots.interactive = false;
  for (int n = 1; n <= 8; ++n)
    dots.with(Ctl::clip("dot" + std::to_string(n), "carousel_dot", {(n - 1) * kDot, 0, kDot, kDot}, 2));
  return dots;
}

}  // namespace

Ctl backButton() { return Ctl::button("back", {24, 18, 96, 96}, "back"); }

Ctl titleText(const std::string& name, const std::string& utf8, double size) {
  return Ctl::label(name, {160, 24, 704, 80}, utf8, size).withColor("#ffffff");
}

std::vector<ScreenJson> startAndMenuPositions() {
  std::vector<ScreenJson> out;
  out.push_back(
      position(1, "",
               {fullPicture("bg_start", "bg_start"),
                Ctl::label("title", {0, 300, 1024, 120}, "کهکشان", 88).withFont("persian").withColor("#ffffff")}));

  Ctl percent = Ctl::label("loader_txt", {412, 600, 200, 60}, "", 40).withColor("#ffffff").withFont("latin");
  percent.fill = "#aa203048";
  Ctl spinner = Ctl::clip("loadprogress", "loadprogress", {482, 520, 60, 60}, 8);
  spinner.play = true;
  out.push_back(position(2, "", {fullPicture("bg_intro", "bg_intro"), percent, spinner}, 83));

  // The content panel shows the start-up packages' download until both are in place; its
  // bar fills from the right, as the pupil reads.
  Ctl panel = Ctl::container("content", {212, 20, 600, 110}).withArt("content_panel").hidden();
  panel.with(Ctl::progress("content_prog", {30, 70, 540, 24}).withAlign("right"));
  panel.with(Ctl::label("content_txt", {20, 10, 560, 50}, "", 32).withFont("glyph"));
  out.push_back(position(
      84, "maina",
      {fullPicture("bg_menu", "bg_menu"), Ctl::button("karnameh", {40, 640, 200, 100}, "karnameh"),
       Ctl::button("friendbt", {300, 660, 100, 80}, "friendbt"), Ctl::button("helpbt", {420, 660, 100, 80}, "helpbt"),
       Ctl::button("sokhanbt", {540, 660, 100, 80}, "sokhanbt"), Ctl::button("aboutbt", {660, 660, 100, 80}, "aboutbt"),
       Ctl::button("exit_app", {904, 24, 96, 96}, "exit_app"), carouselDots(), panel}));
  return out;
}

ScreenJson planetSymbols() {
  ScreenJson symbols = ScreenJson::object();
  for (int n = 1; n <= 8; ++n) {
    const std::string name = "PLANET" + std::to_string(n);
    Ctl face = Ctl::picture("face", "planet" + std::to_string(n), {-180, -180, 360, 360});
    face.interactive = true;  // the planet's tap lands on its face
    Ctl planet = Ctl::button(name, {0, 0, 0, 0}, "");
    planet.with(face);
    // The book's name under its planet, so a pupil who cannot tell the planets apart yet
    // still finds the book.
    const Book* book = findBookByPlanet(n);
    if (book)
      planet.with(Ctl::label("name", {-240, 168, 480, 60}, std::string(bookTitle(*book)), 40)
                      .withFont("persian")
                      .withColor("#ffffff"));
    symbols[name] = planet.toJson();
  }
  return symbols;
}

}  // namespace kh::studio
