/*
 * Connects controls to registry handlers by name, with both click overloads ending in on(), which
 * binds once the control and the handler are both found.
 */
#include "platform/display/binding.h"

#include "platform/base/debug_log.h"
#include "platform/base/defects.h"
#include "platform/base/handler_registry.h"

namespace kh {

Control* Binder::control(const std::string& name) {
  Control& root = stage_.root();
  // A dotted name is followed step by step from the root's direct children; a plain name is
  // searched for in the whole tree.
  Control* c = name.find('.') != std::string::npos ? root.child(name) : root.find(name);
  if (!c) reportWiringDefect(log_, "no control '" + name + "' on the display");
  return c;
}

bool Binder::handlerExists(const std::string& handler) {
  if (handlers_.has(handler)) return true;
  reportWiringDefect(log_, "no handler '" + handler + "'");
  return false;
}

bool Binder::click(const std::string& controlName, const std::string& handler) {
  Control* c = control(controlName);
  return c && click(c, handler);
}

bool Binder::click(Control* c, const std::string& handler) { return on(c, PointerEventType::Click, handler); }

bool Binder::on(Control* c, PointerEventType type, const std::string& handler) {
  if (!c) {
    reportWiringDefect(log_, "binding '" + handler + "' to a missing control");
    return false;
  }
  if (!handlerExists(handler)) return false;
  HandlerRegistry& registry = handlers_;
  // Captures the name, not the function, so a handler replaced in the registry later is the one
  // that runs. The registry is held by reference and must outlive the binding.
  c->bind(type, handler, [&registry, handler](const PointerEvent&) { registry.call(handler); });
  return true;
}

bool Binder::call(const std::string& handler) {
  if (!handlerExists(handler)) return false;
  handlers_.call(handler);
  return true;
}

}  // namespace kh
