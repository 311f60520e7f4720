/*
 * Wires a loop, a network and a content root together for tests, with one address for all three
 * servers and the same ca.pem in settings and network.
 */
#include "content_model.h"

namespace kh::test {

namespace {
Network::Options networkOptions() {
  Network::Options o;
  o.caFile = std::string(KAHKESHAN_CERT_DIR) + "/ca.pem";
  return o;
}
}  // namespace

Settings ContentModel::settingsFor(const std::string& server) {
  Settings s = Settings::defaults();
  s.content_server = s.panel_server = s.report_server = server;
  s.ca_file = std::string(KAHKESHAN_CERT_DIR) + "/ca.pem";
  return s;
}

ContentModel::ContentModel(const std::filesystem::path& storage, const std::string& server)
    : settings(settingsFor(server)), net(loop, worker, networkOptions()), root(storage) {
  std::filesystem::create_directories(storage);
  loop.setIoSource(&net);
  root.set();
}

// The loop holds a pointer to net, so it is cleared before the members are destroyed.
ContentModel::~ContentModel() { loop.setIoSource(nullptr); }

bool ContentModel::settle() { return loop.settle(30000); }

}  // namespace kh::test
