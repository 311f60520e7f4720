// Binding controls of the current screen to named handlers of the registry. A control
// name that is not on the display, or a handler name that no subsystem registered, is a
// wiring defect (see defects.h), never a silently dead button.
#pragma once
#include <string>

#include "platform/display/display.h"

namespace kh {

class DebugLog;
class HandlerRegistry;

class Binder {
 public:
  Binder(Stage& stage, HandlerRegistry& handlers, DebugLog& log) : stage_(stage), handlers_(handlers), log_(log) {}

  // The shown control of this name ("a.b" for b inside a), or nullptr and a defect.
  Control* control(const std::string& name);
  // Binds the click of a control (by name, or given) to a handler; false on a defect.
  bool click(const std::string& controlName, const std::string& handler);
  bool click(Control* control, const std::string& handler);
  // Binds another pointer event of a control to a handler.
  bool on(Control* control, PointerEventType type, const std::string& handler);
  // Runs a handler by name; a missing one is a defect.
  bool call(const std::string& handler);

 private:
  bool handlerExists(const std::string& handler);
  Stage& stage_;
  HandlerRegistry& handlers_;
  DebugLog& log_;
};

}  // namespace kh
