// Fitting the fixed layout (1024x768) into a window or screen of another size: the layout
// is scaled evenly to the largest size that fits and centred, with bars on the two sides
// that are left over. The same mapping turns window coordinates back into layout ones.
#pragma once
#include <algorithm>

namespace kh {

struct Letterbox {
  double scale = 1, offsetX = 0, offsetY = 0;

  static Letterbox fit(double layoutW, double layoutH, double outW, double outH) {
    Letterbox b;
    if (layoutW <= 0 || layoutH <= 0 || outW <= 0 || outH <= 0) return b;
    b.scale = std::min(outW / layoutW, outH / layoutH);
    b.offsetX = (outW - layoutW * b.scale) / 2;
    b.offsetY = (outH - layoutH * b.scale) / 2;
    return b;
  }
  void toLayout(double wx, double wy, double& lx, double& ly) const {
    lx = (wx - offsetX) / scale;
    ly = (wy - offsetY) / scale;
  }
  void toOutput(double lx, double ly, double& ox, double& oy) const {
    ox = offsetX + lx * scale;
    oy = offsetY + ly * scale;
  }
};

}  // namespace kh
