// What a subsystem asks of the controller: moving between screens, the guarded jump into
// a lesson, the current screen label, the back rule and leaving the main menu. The
// controller implements it; the subsystems beneath it see only this.
#pragma once
#include <string>

namespace kh {

class ShellCalls {
 public:
  virtual ~ShellCalls() = default;
  // Jumps to a screen label and stands still there; its set-up runs.
  // contract name: tarnsationfxto
  virtual void goToScreen(const std::string& label) = 0;
  // Jumps to the lesson's screen label only when the lesson's row is Present (the lesson
  // is present and no download of it runs).
  virtual void checkStatus(int lessonId, const std::string& label) = 0;
  virtual std::string currentLabel() const = 0;
  // The back rule applied to a label.
  // contract name: gotobacksatage
  virtual void applyBackRule(const std::string& label) = 0;
  // To the main menu, tearing the player down when it is shown (a movie can call it).
  virtual void home_Clicked() = 0;
  // Drops the carousel the way a planet tap does (strip removed, easing and swipes detached).
  virtual void leaveMainMenu() = 0;
};

}  // namespace kh
