// Draws the display tree with an SDL_Renderer. The stage is laid out at the screen
// document's fixed size and drawn letterboxed into the renderer's output. Drawing is
// generic: every control kind is drawn from the tree and the document's tables.
//   - art: the document's art table names a picture per key; a clip, toggle or button at
//     frame k uses "<art>#<k>" when the table has it, else "<art>"; the pictures come from
//     the art library (frontend/art_library.h), which decodes the art of the screens the
//     shown one leads to ahead, off the draw path; textures are cached by key
//     (frontend/texture_caches.h);
//   - no art: the control's fill colour (when not transparent);
//   - pictures also show Control::image (pictures loaded at run time, e.g. the banner);
//   - text fields: font "glyph" draws the stored bytes through the glyph table, left to
//     right; "persian" is our own Unicode Persian (bidi ordered); anything else is Latin;
//   - progress bars: the track and the part given by progressValue() ("progress_track" and
//     "progress_fill" art when present), filled from the left, or from the right for a bar
//     aligned "right" (the right-to-left screens);
//   - movie holders: the current frame of their movie (frontend/movie_draw.h), or a
//     placeholder frame while they show none.
// Only shown controls are drawn, children in order, with their parents' offsets and scales;
// a container's scroll window moves its children and clips them to the window. The root's
// controls beneath one that is opaque all over and covers the whole layout area (a
// screen's background, the start-up banner over the intro) are neither drawn nor decoded.
// The button under a pressing finger looks pressed: its "<art>#2" picture when the
// document has one, else drawn darker and a little smaller around its centre.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "frontend/art_library.h"
#include "frontend/letterbox.h"
#include "frontend/text_render.h"
#include "frontend/texture_caches.h"
#include "platform/display/display.h"
#include "platform/display/screen_document.h"
#include "platform/media/image.h"

namespace kh {

class DebugLog;
class GlyphTable;
class MovieDrawer;

class Renderer {
 public:
  // The renderer, document and assets folder must outlive this object. outputFormat is the
  // pixel format of what the renderer draws into, when known (a software renderer's
  // surface or window): opaque art is kept in it, so it is copied without conversion. Art
  // defects go to log (when null, they are still counted as wiring defects).
  Renderer(SDL_Renderer* renderer, const ScreenDocument& doc, std::filesystem::path assetsDir,
           std::uint32_t outputFormat = SDL_PIXELFORMAT_UNKNOWN, DebugLog* log = nullptr);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The surface a software renderer made for a surface draws into (a window's is found
  // from the window): movies are drawn straight into its pixels. Must outlive this object.
  void setTargetSurface(SDL_Surface* surface) { target_ = surface; }

  // Clears the output, draws the stage letterboxed into it; does not present. Then tells
  // the art library what is shown, so it decodes the art of what comes next.
  void draw(const Stage& stage);
  // A digest of everything the next draw would show (the shown tree, the pressed button,
  // the output size, run-time pictures); a frame whose digest equals the last drawn one
  // would draw the same picture. Much cheaper than drawing.
  std::uint64_t signature(const Stage& stage);
  // The control drawn pressed: the button or toggle (or its nearest such ancestor) that a
  // press started on while the pointer is still over it; nullptr for none.
  static const Control* pressedButton(const Stage& stage);
  // The document's position the stage shows: the latest one whose controls are on it.
  static int shownPosition(const Stage& stage);
  // The mapping of the last draw (output pixels <-> layout coordinates).
  const Letterbox& letterbox() const { return box_; }
  // Controls drawn by the last draw (shown, with something to draw, on the screen).
  int drawnCount() const { return drawn_; }
  std::size_t cachedTextures() const { return textures_.count(); }
  // Bytes of pixels held by the art textures (natural size and stretched copies).
  std::size_t artBytes() const { return textures_.artBytes(); }
  // Drops every cached texture (e.g. after the assets changed).
  void clearCaches();
  ArtLibrary& art() { return art_; }

 private:
  using Tex = TextureCaches::Tex;
  void drawControl(const Control& c, double ox, double oy, double sx, double sy);
  void drawChildren(const Control& c, double lx, double ly, double csx, double csy, std::size_t from = 0);
  // The art key drawn for c at frame: "<art>#<frame>" for framed kinds when present.
  std::string artKey(const Control& c, int frame) const;
  // Copies a texture with the current shade (the pressed look darkens).
  void copy(SDL_Texture* tex, const SDL_Rect* src, const SDL_FRect* dst);
  void signControl(const Control& c, std::uint64_t& h);
  // The root's child from which drawing starts (all before it hidden) and whether it also
  // covers the whole output.
  struct Cover {
    std::size_t index = 0;
    bool wholeOutput = false;
  };
  Cover coverOf(const Stage& stage, int outputW, int outputH);
  const Tex* artFor(const Control& c, int frame);
  const Tex* textTexture(const Control& c, int pixelSize);
  bool drawArt(const Control& c, int frame, SDL_FRect& rect);
  void drawText(const Control& c, const SDL_FRect& r, double sy);
  void drawProgress(const Control& c, const SDL_FRect& r);
  void drawMovie(const Control& c, const SDL_FRect& rect, double lx, double ly, double csx, double csy);
  void drawMoviePlaceholder(const Control& c, const SDL_FRect& r);
  void fillRect(const SDL_FRect& r, std::uint32_t argb);
  std::string fontFile(const std::string& key) const;
  // The surface the software renderer draws into, or nullptr.
  SDL_Surface* outputSurface() const;

  SDL_Renderer* r_;
  const ScreenDocument& doc_;
  std::filesystem::path assets_;
  const GlyphTable& glyphs_;
  bool software_ = false;
  ArtLibrary art_;
  TextureCaches textures_;
  FontCache fonts_;
  Letterbox box_;
  SDL_FRect layoutRect_{};
  SDL_Rect clip_{};    // the clip in force: the layout area within every scroll window drawn through
  SDL_FRect clipF_{};  // the same, for culling
  const Control* pressed_ = nullptr;
  Uint8 shade_ = 255;        // 255: as drawn; less: darker (the pressed look)
  bool staleImage_ = false;  // a run-time picture was replaced by another at the same address
  bool staleMovie_ = false;  // a holder's movie was replaced by another at the same address
  int drawn_ = 0;
  std::size_t rootFrom_ = 0;              // the root's children drawn from this one (Cover)
  std::vector<std::string> namedLabels_;  // labels named by controls drawn in this draw
  const std::string* leadsTo_ = nullptr;  // the label the control drawn is part of
  SDL_Surface* target_ = nullptr;
  std::unique_ptr<MovieDrawer> movies_;
  // The movie each holder showed in the last draw: a movie loaded where an unloaded one
  // lay (the same address, the same frame) is still another picture.
  std::unordered_map<const Control*, std::weak_ptr<MoviePlayback>> drawnMovies_;
};

// Draws into an ARGB8888 surface at the layout size with the software renderer: the same
// drawing as the window, for screenshots and headless runs.
class OffscreenRenderer {
 public:
  // decodeAhead false: the art is decoded as it is drawn (one picture, then gone).
  OffscreenRenderer(const ScreenDocument& doc, const std::filesystem::path& assetsDir, DebugLog* log = nullptr,
                    bool decodeAhead = true);
  ~OffscreenRenderer();
  OffscreenRenderer(const OffscreenRenderer&) = delete;
  OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;
  bool ok() const { return renderer_ != nullptr; }
  void draw(const Stage& stage);
  // 0xAARRGGBB at layout pixel (x, y); 0 outside.
  std::uint32_t pixel(int x, int y) const;
  bool savePng(const std::string& pngPath, std::string& error) const;
  SDL_Surface* surface() const { return surface_; }
  Renderer* renderer() { return renderer_.get(); }

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
};

// One screenshot of the stage as a PNG file at the layout size; art defects go to log.
bool renderStageToPng(const Stage& stage, const ScreenDocument& doc, const std::filesystem::path& assetsDir,
                      const std::string& pngPath, std::string& error, DebugLog* log = nullptr);

}  // namespace kh
