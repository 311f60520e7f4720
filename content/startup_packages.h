// The two start-up packages, "tashvigh.zip" (the reward movies) and "tizer.zip", fetched
// on the first visits to the main menu and unpacked straight into the content root, with
// the main menu's content panel (content/startup_panel.h) showing the download. Until both
// are in place (`contentReady`) the main menu lets nothing open.
//
// The main menu's entry runs mainMenuStep(): `onNetworkChange` is attached once, the first
// missing package is fetched, and a zip left behind by an unpack that was cut off is
// unpacked again. A finished `tashvigh` chains `tizer`. A package that fails (download,
// a bad archive, one without its top folder) shows the panel's failure text and ends the
// chain; the next network change or main-menu entry tries again.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/content_root.h"
#include "content/package_fetch.h"
#include "content/startup_panel.h"
#include "platform/base/debug_log.h"
#include "platform/base/field_source.h"
#include "platform/base/handler_registry.h"
#include "platform/base/settings.h"
#include "platform/net/network.h"

namespace kh {

class StartupPackages : public FieldSource {
 public:
  StartupPackages(Network& net, DebugLog& log, const Settings& settings, const ContentRoot& root, PackageFetch& fetch,
                  StartupPanel& panel)
      : net_(net), log_(log), settings_(settings), root_(root), fetch_(fetch), panel_(panel) {}
  // Downloads still running are cancelled; the network-change listener is detached.
  ~StartupPackages() override;
  StartupPackages(const StartupPackages&) = delete;
  StartupPackages& operator=(const StartupPackages&) = delete;

  // Both folders `tashvigh` and `tizer` exist and neither zip does; evaluated afresh.
  bool contentReady() const;
  // The start-up-package step of every main-menu entry (after the database is opened,
  // before the planets are built).
  void mainMenuStep();
  // Starts the first missing package (tashvigh, then tizer).
  void onNetworkChange();
  // contract name: contentDownload. Downloads one start-up package and unpacks it into the
  // content root.
  void contentDownload(const std::string& url, const std::string& zipFileName);
  // contract name: unzipFile. Unpacks an existing zip (a path in app storage, such as `tashvighZip`) into the
  // content root and deletes it.
  void unzipFile(const std::string& zip);

  // Transfers and installs of the start-up packages in flight.
  std::size_t inFlight() const { return transfers_.size() + installing_.size(); }

  // onNetworkChange, and the names that take arguments (declared: contentDownload,
  // unzipFile).
  void registerHandlers(HandlerRegistry& handlers);
  std::optional<std::string> field(const std::string& name) const override;
  void fieldNames(std::vector<std::string>& out) const override;

 private:
  void startMissing();
  void onInstalled(const std::string& zipFileName, bool resumed, const InstallOutcome& result);
  std::string packageUrl(const std::string& zipFileName) const;
  // The package of a zip lying in the content root, with its top folder.
  Package packageOf(const std::string& zipFileName, const std::string& url = {}) const;
  const std::filesystem::path& storage() const { return root_.storage(); }

  Network& net_;
  DebugLog& log_;
  const Settings& settings_;
  const ContentRoot& root_;
  PackageFetch& fetch_;
  StartupPanel& panel_;
  bool listening_ = false;
  bool swept_ = false;
  std::map<std::uint64_t, std::shared_ptr<Transfer>> transfers_;
  std::uint64_t nextKey_ = 1;
  std::shared_ptr<Transfer> panelTransfer_;  // the download the panel follows
  std::multiset<std::string> installing_;    // zip names with an install queued or running
};

}  // namespace kh
