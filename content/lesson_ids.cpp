// Fills the controller's lesson-id fields ("o_1" -> 411) from the catalogue.
#include "app/app_shell.h"
#include "content/catalogue.h"

namespace kh {

void AppShell::fillLessonIds() {
  for (const Lesson& l : lessons()) lessonIds[l.idField()] = l.id;
}

}  // namespace kh
