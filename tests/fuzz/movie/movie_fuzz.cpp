// libFuzzer target: any bytes as a movie file. A file that parses is loaded into a movie
// holder and played on the virtual clock: ticks, go-tos chosen by the input, taps on every
// shown area, a host that unloads the movie from inside its call, then unload.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/debug_log.h"
#include "platform/display/display.h"
#include "platform/loop/event_loop.h"
#include "platform/media/sound.h"
#include "platform/movie/movie_loader.h"
#include "platform/movie/movie_parser.h"
#include "platform/movie/movie_scene.h"

namespace {

class UnloadingHost : public kh::MovieHost {
 public:
  kh::MovieLoader* loader = nullptr;
  int calls = 0;
  void evaluate(const std::array<double, 8>&) override { ++calls; }
  void homeClicked() override {
    ++calls;
    if (loader) loader->unload();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (!kh::parseMovie(bytes, error)) return 0;

  kh::VirtualClock clock;
  kh::EventLoop loop(clock, 30);
  kh::Stage stage(1024, 768);
  kh::DebugLog log;
  kh::RecordingSound sound(log);
  UnloadingHost host;
  auto holder = kh::Control::make("loader", kh::ControlKind::Movie);
  stage.putOnTop(holder);
  loop.setFrameHandler([&] { stage.frame(); });
  kh::MovieLoader loader(loop, stage, sound, log, holder, &host);
  host.loader = &loader;
  loader.load(std::move(bytes));
  loop.drain();
  for (int i = 0; i < 96 && loader.loaded(); ++i) {
    loop.tickFrames(1);
    if (auto m = holder->movie.lock()) m->scene();
    if (i % 16 == 7) {
      auto kids = holder->children();
      for (const auto& c : kids)
        if (c->visible && loader.loaded()) stage.clickOn(*c);
    }
    if (i % 24 == 11 && size > 0) loader.gotoAndPlay(data[static_cast<std::size_t>(i) % size]);
    if (i == 60) loader.gotoLastFrame();
  }
  loader.unload();
  return 0;
}
