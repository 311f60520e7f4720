// The display tree: named controls (containers, buttons, two-state buttons, text fields,
// progress bars, framed clips, pictures, movie holders) with visibility, position, scale,
// size and current frame. Controls receive press, release, click and drag events; the
// stage adds per-frame, swipe, key and stage-release events. Handlers are bound by name,
// so binding the same handler to the same event twice has no effect.
//
// The controls are declared in control.h, the stage and its events in stage.h.
#pragma once
#include "platform/display/control.h"
#include "platform/display/stage.h"
