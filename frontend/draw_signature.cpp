// The digest of what a draw would show, so the window draws and presents only when the
// picture changes: one walk over the shown tree that mixes in every field the renderer
// reads, without touching a pixel.
#include <bit>
#include <cmath>
#include <functional>
#include <string_view>

#include "frontend/renderer.h"

namespace kh {

namespace {

inline void mix(std::uint64_t& h, std::uint64_t v) {
  // FNV-1a over 64-bit words, each word spread first so nearby values differ widely.
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  h *= 0x100000001b3ull;
}
inline void mix(std::uint64_t& h, double v) { mix(h, std::bit_cast<std::uint64_t>(v)); }

// A value counted in steps of 1/perUnit: changes smaller than a step draw no visible
// difference. An eased slide (x += (target - x) * 0.2 on every frame) comes ever closer to
// its target without reaching it for seconds; in steps it stands still once it is within
// a step, so the window rests too.
inline void mixSteps(std::uint64_t& h, double v, double perUnit) {
  double q = std::floor(v * perUnit);
  if (std::isfinite(q) && std::abs(q) < 9e15) mix(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(q)));
  else mix(h, v);
}
// Positions and sizes in 1/32 of a layout pixel, scales and progress finer.
inline void mixPlace(std::uint64_t& h, double v) { mixSteps(h, v, 32); }
inline void mixScale(std::uint64_t& h, double v) { mixSteps(h, v, 65536); }
inline void mix(std::uint64_t& h, const std::string& s) {
  mix(h, static_cast<std::uint64_t>(std::hash<std::string_view>{}(s)));
  mix(h, static_cast<std::uint64_t>(s.size()));
}

template <class T, class U>
bool sameOwner(const std::weak_ptr<T>& a, const U& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

void Renderer::signControl(const Control& c, std::uint64_t& h) {
  if (!c.visible) return;
  mix(h, static_cast<std::uint64_t>(c.kind()) + 1);
  mixPlace(h, c.x);
  mixPlace(h, c.y);
  mixPlace(h, c.width);
  mixPlace(h, c.height);
  mixScale(h, c.scaleX);
  mixScale(h, c.scaleY);
  if (c.scrollRect) {
    mixPlace(h, c.scrollRect->x);
    mixPlace(h, c.scrollRect->y);
    mixPlace(h, c.scrollRect->w);
    mixPlace(h, c.scrollRect->h);
  }
  mix(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(c.frame)));
  mix(h, static_cast<std::uint64_t>(c.fill));
  if (!c.art.empty()) mix(h, c.art);
  if (!c.text.empty()) {
    mix(h, c.text);
    mix(h, c.font);
    mix(h, c.fontSize);
    mix(h, static_cast<std::uint64_t>(c.color));
    mix(h, c.align);
  }
  if (c.image) {
    mix(h, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(c.image.get())));
    // A new picture at the address of a dropped one differs from it.
    if (textures_.staleImage(c.image)) staleImage_ = true;
  }
  if (c.kind() == ControlKind::Progress) mixScale(h, c.progressValue());
  if (c.kind() == ControlKind::Movie) {
    if (auto m = c.movie.lock()) {
      mix(h, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(m.get())));
      auto drawn = drawnMovies_.find(&c);
      if (drawn != drawnMovies_.end() && !sameOwner(drawn->second, m)) staleMovie_ = true;
      mix(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(m->currentFrame())));
      mix(h, static_cast<std::uint64_t>(static_cast<std::int64_t>(m->totalFrames())));
    }
  }
  const auto& kids = c.children();
  mix(h, static_cast<std::uint64_t>(kids.size()));
  for (const auto& k : kids) {
    // Each child's place in the list counts, so reordering or swapping children shows.
    mix(h, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(k.get())));
    signControl(*k, h);
  }
}

std::uint64_t Renderer::signature(const Stage& stage) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(r_, &ow, &oh);
  mix(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(ow)) << 32 | static_cast<std::uint32_t>(oh));
  mix(h, stage.width());
  mix(h, stage.height());
  mix(h, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pressedButton(stage))));
  staleImage_ = false;
  staleMovie_ = false;
  signControl(const_cast<Stage&>(stage).root(), h);
  // A stale picture cannot match the last drawn digest: the next draw makes its texture anew.
  if (staleImage_) mix(h, std::uint64_t{0x5ca1ab1e});
  // Nor can a holder's new movie where its old one lay: the next draw shows it.
  if (staleMovie_) mix(h, std::uint64_t{0x5eed5eed});
  return h;
}

}  // namespace kh
