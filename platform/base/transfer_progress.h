// Progress of one transfer: the network fills it in, a progress bar binds to it and reads
// it at each frame.
#pragma once
#include <cstdint>

namespace kh {

struct TransferProgress {
  std::int64_t bytesLoaded = 0;
  std::int64_t bytesTotal = 0;  // 0 while unknown
  // Bytes a part file held when this transfer continued it (0: it started from the first
  // byte); bytesLoaded counts them too.
  std::int64_t resumedFrom = 0;
  bool finished = false;
  bool failed = false;
};

}  // namespace kh
