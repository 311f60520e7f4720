// From launch to the main menu: storage access at position 1, the banner refresh from the
// panel server, the banner and the loading percentage shown from position 2 until the
// main menu takes them away.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/field_source.h"
#include "platform/platform.h"
#include "store/score_store.h"

namespace kh {

class Startup : public FieldSource {
 public:
  Startup(Platform& platform, ScoreStore& store) : p_(platform), store_(store) {}
  ~Startup() override;

  // Position 1: storage access, then the banner step; stops the timeline.
  void setupPosition1();
  void onPerm(const std::string& status);
  // fetchBanner, then downloadBanner for the name read.
  void bannerStep();
  // Probes the content server, fetches the banner into imageFile when it is reachable,
  // then resumes the timeline.
  void downloadBanner(const std::string& url);
  std::string bannerUrl(const std::string& name) const;

  // Position 2, step 4: the banner picture loader, loading the stored copy when it
  // exists, else the shipped picture.
  void loadBanner();
  void onCompleteHandler(std::shared_ptr<const Image> picture, const std::string& error);
  // Position 2, step 6.
  void attachLoading();
  void loading();
  void removeBgLoader();

  void registerHandlers(HandlerRegistry& handlers);
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

  const std::shared_ptr<Control>& background() const { return background_; }

 private:
  Platform& p_;
  ScoreStore& store_;
  bool fileCreated_ = false;  // `file`: the object through which storage access is asked
  std::shared_ptr<PictureLoader> bgLoader_;
  std::shared_ptr<const Image> fetchedPicture_;  // the banner fetched in this run, as its check decoded it
  std::string bannerSource_;                     // which copy position 2 loads: "storage:..." or "appdir:..."
  std::shared_ptr<Control> background_;
  std::shared_ptr<Control> loader_txt_;
  std::shared_ptr<Control> loadprogress_;
  std::shared_ptr<Transfer> bannerProbe_;
  std::shared_ptr<Transfer> bannerDownload_;
};

}  // namespace kh
