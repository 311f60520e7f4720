// The report card: opened from the main menu by `calkarnameh`. Its averages, book pages and
// upload come with the report card itself; until then opening it does nothing.
#pragma once

#include "lessons/lesson_screens.h"
#include "platform/platform.h"
#include "platform/base/shell_calls.h"

namespace kh {

class ReportCard {
 public:
  ReportCard(Platform& platform, ShellCalls& shell) : p_(platform), shell_(shell) {}
  // The report card's opening from the main menu.
  void calkarnameh();
  void registerHandlers(HandlerRegistry& handlers);

 private:
  Platform& p_;
  ShellCalls& shell_;
};

}  // namespace kh
