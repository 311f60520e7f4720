// The controller's database operations; the work is done by the score store.
#include "app/app_shell.h"

namespace kh {

void AppShell::initdb() { store_.initdb(); }
void AppShell::connOpenHandler() { store_.connOpenHandler(); }
void AppShell::errorHandler() { store_.errorHandler(); }
void AppShell::readScore() { store_.readScore(); }
void AppShell::readUser() { store_.readUser(); }
void AppShell::WriteScore(const std::string& testId, const std::string& score) { store_.WriteScore(testId, score); }
void AppShell::fetchBanner() { store_.fetchBanner(); }

}  // namespace kh
