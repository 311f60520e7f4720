// Progress of one transfer: the network fills it in, a progress bar binds to it and reads
// it at each frame.
#pragma once
#include <cstdint>

namespace kh {

struct TransferProgress {
  std::int64_t bytesLoaded = 0;
  std::int64_t bytesTotal = 0;  // 0 while unknown
  bool finished = false;
  bool failed = false;
};

}  // namespace kh
