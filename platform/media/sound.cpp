/*
 * Keeps a list of the sounds asked for instead of playing them.
 */
#include "platform/media/sound.h"

#include "platform/base/debug_log.h"

namespace kh {

void RecordingSound::play(const std::string& name) {
  played_.push_back(name);
  log_.trace("sound: play " + name);
}

// Notes only the size: three bytes become "<3 bytes>".
int RecordingSound::playBytes(const std::string& bytes) {
  played_.push_back("<" + std::to_string(bytes.size()) + " bytes>");
  return -1;
}

void RecordingSound::stopAll() { log_.trace("sound: stop all"); }

}  // namespace kh
