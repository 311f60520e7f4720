/*
 * Wires the content parts together and passes the controller's calls on to them. The lesson
 * downloads and the start-up packages share one fetch, which in turn uses the install queue.
 */
#include "content/content_subsystem.h"

namespace kh {

// Members are built in the order the class declares them, so each must be declared after those it
// takes here. The lambda captures this and reads rowsAdapter_ only when a tile is tapped.
ContentSubsystem::ContentSubsystem(EventLoop& loop, Worker& worker, Network& net, DebugLog& log,
                                   const Settings& settings, Stage& stage, Binder& binder, ShellCalls& shell,
                                   const ContentRoot& root)
    : messages_(loop),
      rowsAdapter_(stage, binder, rows_),
      messagesAdapter_(stage, messages_),
      panelAdapter_(stage, panel_),
      installs_(worker),
      fetch_(net, log, installs_),
      downloads_(net, log, settings, root, rows_, messages_, fetch_),
      startup_(net, log, settings, root, fetch_, panel_),
      books_(log, settings, shell, root, rows_, messages_,
             [this](const Lesson& l) { return rowsAdapter_.rowShown(l); }) {}

void ContentSubsystem::registerHandlers(HandlerRegistry& h) {
  downloads_.registerHandlers(h);
  startup_.registerHandlers(h);
  books_.registerHandlers(h);
}

void ContentSubsystem::bindSetups(Timeline& t) {
  books_.bindSetups(t);
  rowsAdapter_.bindSetups(t);
}

std::optional<std::string> ContentSubsystem::field(const std::string& name) const {
  // The start-up packages are asked first; their nullopt passes the name on to the book screens,
  // so a name known to both would be answered here.
  if (auto v = startup_.field(name)) return v;
  return books_.field(name);
}

void ContentSubsystem::fieldNames(std::vector<std::string>& out) const {
  startup_.fieldNames(out);
  books_.fieldNames(out);
}

}  // namespace kh
