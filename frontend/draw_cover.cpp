// Where drawing starts: the topmost control of the root that hides everything beneath it,
// and the controls drawn pressed and the document's position the stage shows.
#include "frontend/renderer.h"

#include <algorithm>

namespace kh {

Renderer::Cover Renderer::coverOf(const Stage& stage, int ow, int oh) {
  // The topmost control of the root that hides all drawn before it: shown, opaque all over
  // (its art or run-time picture has no transparency) and over the whole layout area, such
  // as a screen's background or the start-up banner over the intro's. What lies beneath it
  // is neither drawn nor decoded; one that also covers the letterbox bars leaves nothing of
  // the last frame to clear.
  Cover cover;
  const Control& root = const_cast<Stage&>(stage).root();
  if (!root.visible || root.scrollRect || root.x != 0 || root.y != 0 || root.scaleX != 1 || root.scaleY != 1)
    return cover;
  const auto& children = root.children();
  for (std::size_t i = children.size(); i-- > 0;) {
    const Control& c = *children[i];
    if (!c.visible || &c == pressed_ || c.scaleX <= 0 || c.scaleY <= 0) continue;
    const Tex* t = nullptr;
    if (c.kind() == ControlKind::Picture && c.image) t = textures_.image(c.image);
    else if (!c.art.empty() && !c.image) t = artFor(c, c.frame);
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    if (!t || SDL_GetTextureBlendMode(t->tex, &mode) != 0 || mode != SDL_BLENDMODE_NONE) continue;
    const double x0 = box_.offsetX + c.x * box_.scale, y0 = box_.offsetY + c.y * box_.scale;
    const double x1 = x0 + c.width * c.scaleX * box_.scale, y1 = y0 + c.height * c.scaleY * box_.scale;
    if (x0 > layoutRect_.x || y0 > layoutRect_.y || x1 < layoutRect_.x + layoutRect_.w ||
        y1 < layoutRect_.y + layoutRect_.h)
      continue;
    cover.index = i;
    cover.wholeOutput = x0 <= 0 && y0 <= 0 && x1 >= ow && y1 >= oh;
    return cover;
  }
  return cover;
}

const Control* Renderer::pressedButton(const Stage& stage) {
  for (const Control* c = stage.pressedUnderPointer(); c; c = c->parent())
    if (c->kind() == ControlKind::Button || c->kind() == ControlKind::Toggle) return c;
  return nullptr;
}

int Renderer::shownPosition(const Stage& stage) {
  // The controls a position places stay from it on to their last position: the latest
  // first position among those on the stage is the position shown.
  int shown = 0;
  for (const auto& c : const_cast<Stage&>(stage).root().children()) shown = std::max(shown, c->placedFrom);
  return shown;
}

}  // namespace kh
