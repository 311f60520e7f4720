// The debug-log lines of an installed package: "DIR  ---> <name>", "FILE ---> <name>
// (<rate>%)", skipped entries with their reason and the items moved into place.
#pragma once
#include "content/install_queue.h"
#include "platform/base/debug_log.h"

namespace kh {

void logInstall(DebugLog& log, const InstallOutcome& outcome);

}  // namespace kh
