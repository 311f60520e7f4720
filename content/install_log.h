// The debug-log lines of an unpacked package: "DIR  ---> <name>", "FILE ---> <name>
// (<rate>%)", skipped entries with their reason and the items moved into place.
#pragma once
#include "content/package_unpack.h"
#include "platform/debug_log.h"

namespace kh {

void logUnpack(DebugLog& log, const UnpackResult& result);

}  // namespace kh
