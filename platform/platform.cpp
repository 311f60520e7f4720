#include "platform/platform.h"

namespace kh {

namespace {
std::unique_ptr<Clock> makeClock(ClockKind kind) {
  if (kind == ClockKind::Virtual) return std::make_unique<VirtualClock>();
  return std::make_unique<RealClock>();
}

// A relative CA file is one shipped in the application directory. The build tree's
// application directory holds the development CA (the default, certs/ca.pem); an installed
// one never does, so there, as with an empty ca_file, peers are verified against the
// system's CA store. An absolute CA file must exist.
bool caFromSystemStore(const Settings& s, const AppPaths& paths) {
  std::filesystem::path ca = s.ca_file;
  std::error_code ec;
  return ca.empty() || (!ca.is_absolute() && !std::filesystem::exists(paths.appDir / ca, ec));
}

Network::Options networkOptions(const Settings& s, const AppPaths& paths, DebugLog& log) {
  Network::Options o;
  o.trace = [&log](const std::string& line) { log.trace(line); };
  std::filesystem::path ca = s.ca_file;
  if (!caFromSystemStore(s, paths)) o.caFile = ca.is_absolute() ? ca.string() : (paths.appDir / ca).string();
  return o;
}
}  // namespace

Platform::Platform(Settings s, AppPaths p, ScreenDocument doc, PlatformOptions options)
    : settings(std::move(s)),
      paths(std::move(p)),
      // A run on the virtual clock is a scripted one, which reads its whole log back.
      log(options.clock == ClockKind::Virtual ? DebugLog::kReadBackLines : DebugLog::kAppLines),
      clock(makeClock(options.clock)),
      loop(*clock, settings.fps),
      worker(loop, [this](const std::string& line) { log.trace(line); }),
      document(std::move(doc)),
      stage(document.width, document.height),
      timeline(document.totalPositions),
      placer(stage, document),
      net(loop, worker, networkOptions(settings, paths, log)),
      pictures(loop) {
  if (options.makeSystem) system = options.makeSystem(loop, log);
  if (options.makeSound) sound = options.makeSound(document, paths, log);
  if (!system) system = std::make_unique<HeadlessSystem>(loop, log, options.storageAccess == StorageAccess::Granted);
  if (!sound) sound = std::make_unique<RecordingSound>(log);
  loop.setIoSource(&net);
  if (caFromSystemStore(settings, paths))
    log.trace(
        "TLS peers are verified against the system's CA store" +
        (settings.ca_file.empty() ? std::string() : " (no " + settings.ca_file + " in the application directory)"));
  // The app on the real clock hears of the machine's network changes; headless runs on the
  // virtual clock are told of them (net on / off) by their script.
  if (options.clock == ClockKind::Real) {
    std::string error;
    if (!net.watchConnectivity(error)) log.trace("LOG ERROR: " + error);
  }
  for (const auto& [n, entry] : document.positions) timeline.setLabel(n, entry.label);
  timeline.setArriveHook([this](int from, int to) { placer.arrive(from, to); });
}

Platform::~Platform() { loop.setIoSource(nullptr); }

std::optional<ScreenDocument> Platform::loadDocument(const AppPaths& paths, std::string& error) {
  return ScreenDocument::load(paths.assets() / "screens.json", error);
}

}  // namespace kh
