#include "content/content_subsystem.h"

namespace kh {

ContentSubsystem::ContentSubsystem(Platform& p, ShellCalls& shell, const ContentRoot& root, const LessonIdFields& ids)
    : rows_(p.stage),
      messages_(p.stage, p.loop),
      installs_(p.worker),
      downloads_(p, root, ids, rows_, messages_, installs_),
      startup_(p, root, installs_),
      books_(p, shell, root, rows_) {}

void ContentSubsystem::registerHandlers(HandlerRegistry& h) {
  downloads_.registerHandlers(h);
  startup_.registerHandlers(h);
  books_.registerHandlers(h);
}

void ContentSubsystem::bindSetups(Timeline& t) { books_.bindSetups(t); }

std::optional<std::string> ContentSubsystem::field(const std::string& name) const {
  if (auto v = startup_.field(name)) return v;
  return books_.field(name);
}

void ContentSubsystem::fieldNames(std::vector<std::string>& out) const {
  startup_.fieldNames(out);
  books_.fieldNames(out);
}

}  // namespace kh
