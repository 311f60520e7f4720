// Network through libcurl's multi interface, driven by the event loop: HTTPS GET streams
// to a file with progress, form POSTs, a reachability probe of one URL and the device's
// network-change event. Every TLS peer is verified against the configured CA file.
// Completions and failures arrive as loop events, never inside the call that started them.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/event_loop.h"

namespace kh {

// Progress of one transfer; a progress bar binds to it and reads it at each frame.
struct TransferProgress {
  std::int64_t bytesLoaded = 0;
  std::int64_t bytesTotal = 0;  // 0 while unknown
  bool finished = false;
  bool failed = false;
};

struct StreamCallbacks {
  std::function<void(const TransferProgress&)> onProgress;  // optional
  std::function<void(const std::string& path)> onComplete;   // the file is in place
  std::function<void(const std::string& error)> onFailure;   // nothing was written
};

struct PostCallbacks {
  std::function<void(long status, const std::string& body)> onComplete;
  std::function<void(const std::string& error)> onFailure;
};

class Transfer {
 public:
  virtual ~Transfer() = default;
  virtual const TransferProgress& progress() const = 0;
  virtual void cancel() = 0;  // no callback runs after cancel; the part file is removed
};

class Network : public IoSource {
 public:
  struct Options {
    std::string caFile;
    int connectTimeoutMs = 10000;
    int probeTimeoutMs = 3000;
    long receiveBufferBytes = 512 * 1024;
    // A transfer that receives nothing for this long fails ("timed out").
    int stallTimeoutMs = 30000;
  };

  Network(EventLoop& loop, Options options);
  ~Network() override;

  // Streams url to targetPath + ".part", renamed to targetPath on success (parents are
  // created). HTTP status >= 400, a TLS failure or a cut stream are failures; the part file
  // is then removed and the target is untouched.
  std::shared_ptr<Transfer> get(const std::string& url, const std::string& targetPath,
                                StreamCallbacks callbacks);
  // URL-encoded form POST.
  std::shared_ptr<Transfer> postForm(const std::string& url,
                                     const std::vector<std::pair<std::string, std::string>>& fields,
                                     PostCallbacks callbacks);
  // One report: reachable when the server answers HTTP at all (any status).
  std::shared_ptr<Transfer> probe(const std::string& url, std::function<void(bool reachable)> onReport);

  // Headless control of the device's network: while off, every request fails and every
  // probe reports unreachable. Each change raises the network-change event.
  void setOnline(bool online);
  bool online() const;
  // Network-change event listeners, keyed by name: adding the same name twice has no effect.
  void addChangeListener(const std::string& name, std::function<void()> fn);
  void removeChangeListener(const std::string& name);

  bool busy() const override;
  void waitAndProcess(int maxWaitMs) override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kh
