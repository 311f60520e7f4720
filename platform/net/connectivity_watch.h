// The machine's connectivity as the kernel reports it on a netlink route socket (Linux):
// which links are up and running, and which default routes there are. A change is a
// transition of either: a link that comes up or goes down (or appears up, or goes away
// while up), a default route added or removed. Everything else the kernel reports (an
// address, a link's other attributes, routes that are not default ones) is no change.
//
// The socket is never read blocking once open: the owner polls fd() and calls
// readChanges() when it is readable (or at any time).
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct nlmsghdr;

namespace kh {

class ConnectivityWatch {
 public:
  // Opens the socket, joins the link and route groups and reads the current state. Nothing
  // and error when the kernel's messages cannot be read.
  static std::unique_ptr<ConnectivityWatch> open(std::string& error);
  ~ConnectivityWatch();
  ConnectivityWatch(const ConnectivityWatch&) = delete;
  ConnectivityWatch& operator=(const ConnectivityWatch&) = delete;

  int fd() const { return fd_; }
  // Reads every message waiting; true when a link or a default route changed since the last
  // call. Messages lost because the socket's buffer ran over count as a change (the state
  // is read again).
  bool readChanges();

 private:
  ConnectivityWatch() = default;
  // Asks for the kernel's list of links or routes and reads it to its end.
  bool dump(int type, std::string& error);
  // Applies a buffer of messages; true when any was a change. Sets done at the end of a dump.
  bool apply(const char* data, std::size_t size, bool& done);
  bool applyOne(const nlmsghdr* h);

  int fd_ = -1;
  unsigned seq_ = 0;
  std::map<int, bool> links_;       // link index -> up and running
  std::set<std::string> defaults_;  // default routes: family, table, metric, link, gateway
  std::vector<char> buffer_;        // one datagram of messages
};

}  // namespace kh
