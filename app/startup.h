// From launch to the main menu: storage access at position 1, the banner refresh from the
// panel server, the banner and the loading percentage shown from position 2 until the
// main menu takes them away. What the screens show is the progress model; the start-up's
// screen adapter draws it.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/startup_progress.h"
#include "platform/base/debug_log.h"
#include "platform/base/field_source.h"
#include "platform/base/files.h"
#include "platform/base/handler_registry.h"
#include "platform/base/settings.h"
#include "platform/display/display.h"
#include "platform/display/timeline.h"
#include "platform/loop/event_loop.h"
#include "platform/media/picture_loader.h"
#include "platform/media/system.h"
#include "platform/net/network.h"
#include "store/score_store.h"

namespace kh {

class Startup : public FieldSource {
 public:
  // frames: the stage's per-frame listeners, on which the loading percentage is worked out.
  Startup(const Settings& settings, const AppPaths& paths, DebugLog& log, EventLoop& loop, Network& net, System& system,
          Timeline& timeline, NamedListeners<>& frames, ScoreStore& store)
      : settings_(settings),
        paths_(paths),
        log_(log),
        loop_(loop),
        net_(net),
        system_(system),
        timeline_(timeline),
        frames_(frames),
        store_(store) {}
  ~Startup() override;

  StartupProgress& progress() { return progress_; }
  const StartupProgress& progress() const { return progress_; }

  // Position 1: storage access, then the banner refresh; stops the timeline.
  void setupPosition1();
  // contract name: onPerm
  void onStorageAnswer(const std::string& status);
  // The banner name read from the database (fetchBanner), then its fetch.
  void refreshBanner();
  // Probes the content server, fetches the banner into imageFile when it is reachable,
  // then resumes the timeline.
  // contract name: downloadBanner
  void fetchBannerWhenReachable(const std::string& url);
  std::string bannerUrl(const std::string& name) const;

  // Position 2, step 4: the banner picture loader, loading the stored copy when it
  // exists, else the shipped picture.
  void loadBanner();
  // contract name: onCompleteHandler
  void onBannerLoaded(std::shared_ptr<const Image> picture, const std::string& error);
  // Position 2, step 6: the loading percentage is worked out on the next frame tick.
  void attachLoading();
  // Works the percentage out and resumes the timeline once everything is loaded.
  // contract name: loading
  void updateLoadingProgress();
  // Takes the banner and the percentage away (the main menu, on every frame tick).
  // contract name: removeBgLoader
  void removeBanner();

  // Which copy position 2 loads: "storage:..." or "appdir:...".
  const std::string& bannerSource() const { return bannerSource_; }

  void registerHandlers(HandlerRegistry& handlers);
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  const Settings& settings_;
  const AppPaths& paths_;
  DebugLog& log_;
  EventLoop& loop_;
  Network& net_;
  System& system_;
  Timeline& timeline_;
  NamedListeners<>& frames_;
  ScoreStore& store_;
  StartupProgress progress_;
  std::shared_ptr<PictureLoader> bannerLoader_;  // contract name: bgLoader
  std::shared_ptr<const Image> fetchedPicture_;  // the banner fetched in this run, as its check decoded it
  std::string bannerSource_;
  std::shared_ptr<Transfer> bannerProbe_;
  std::shared_ptr<Transfer> bannerDownload_;
};

}  // namespace kh
