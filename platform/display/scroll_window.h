// Where a control's scroll window lies on the stage: the control's children are shown only
// inside it (Control::shownBounds) and take no taps outside it (Stage::hitTest).
#pragma once
#include "platform/display/control.h"

namespace kh {

// The scroll window of c (which must have one) in stage coordinates.
Rect scrollWindowOnStage(const Control& c);

}  // namespace kh
