/*
 * Tracks links and default routes from netlink messages. open joins the message groups and then
 * dumps both lists; afterwards the owner calls readChanges, which drains the socket. Both paths
 * hand each datagram to apply, and applyOne updates links_ or defaults_ and tells whether the
 * message altered them, so a repeat of known state is no change. dump and readChanges share
 * buffer_, so a datagram has to be applied before the next one is received.
 */
#include "platform/net/connectivity_watch.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace kh {

namespace {

// One receive takes one datagram, and whatever does not fit in the buffer is cut off.
constexpr std::size_t kBufferBytes = 64 * 1024;
// The kernel's answer to a dump comes at once; this only bounds a kernel that never ends it.
constexpr int kDumpLimitMs = 2000;

// Gives binary route attributes a printable form for the route key: the bytes 0a 00 ff become
// "0a00ff".
std::string hex(const void* data, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

// Reads one datagram from the kernel (messages another process sends to this socket are
// dropped). Returns its size, 0 when nothing is waiting, -1 on an error (errno).
ssize_t receiveFromKernel(int fd, char* buf, std::size_t size) {
  for (;;) {
    sockaddr_nl from{};
    socklen_t len = sizeof from;
    ssize_t n = ::recvfrom(fd, buf, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      return -1;
    }
    if (from.nl_pid != 0) continue;
    return n;
  }
}

}  // namespace

std::unique_ptr<ConnectivityWatch> ConnectivityWatch::open(std::string& error) {
  // The early returns below destroy w, and its destructor closes the socket if it was opened.
  std::unique_ptr<ConnectivityWatch> w(new ConnectivityWatch);
  w->fd_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (w->fd_ < 0) {
    error = std::string("cannot open the kernel's route messages: ") + std::strerror(errno);
    return nullptr;
  }
  // Room for the burst of one large change (many links or routes at once).
  int rcv = 1 << 20;
  ::setsockopt(w->fd_, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv);
  // nl_pid stays 0, which lets the kernel choose this socket's port id.
  sockaddr_nl addr{};
  addr.nl_family = AF_NETLINK;
  addr.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
  if (::bind(w->fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    error = std::string("cannot join the kernel's route messages: ") + std::strerror(errno);
    return nullptr;
  }
  // Joined first, then the state read: a change in between is seen as a message.
  if (!w->dump(RTM_GETLINK, error) || !w->dump(RTM_GETROUTE, error)) return nullptr;
  return w;
}

ConnectivityWatch::~ConnectivityWatch() {
  if (fd_ >= 0) ::close(fd_);
}

bool ConnectivityWatch::dump(int type, std::string& error) {
  struct {
    nlmsghdr h;
    union {
      ifinfomsg link;
      rtmsg route;
    } body;
  } req{};
  // The length must match the body for the type: 16 header bytes plus 16 for a link or 12 for a
  // route. The zeroed family asks for IPv4 and IPv6 alike.
  const std::size_t bodySize = type == RTM_GETLINK ? sizeof(ifinfomsg) : sizeof(rtmsg);
  req.h.nlmsg_len = static_cast<__u32>(NLMSG_LENGTH(bodySize));
  req.h.nlmsg_type = static_cast<__u16>(type);
  req.h.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  req.h.nlmsg_seq = ++seq_;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(fd_, &req, req.h.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
    error = std::string("cannot ask the kernel for its links and routes: ") + std::strerror(errno);
    return false;
  }
  buffer_.resize(kBufferBytes);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDumpLimitMs);
  bool done = false;
  while (!done) {
    ssize_t n = receiveFromKernel(fd_, buffer_.data(), buffer_.size());
    if (n < 0) {
      error = std::string("cannot read the kernel's links and routes: ") + std::strerror(errno);
      return false;
    }
    // Nothing is waiting yet, so sleep until data arrives or the time is up. poll's result is not
    // needed, since the next round reads again and checks the deadline itself.
    if (n == 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        error = "the kernel did not list its links and routes";
        return false;
      }
      pollfd p{fd_, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left.count()));
      continue;
    }
    // Live changes can arrive between the answers to the dump; apply stores both in the same way.
    apply(buffer_.data(), static_cast<std::size_t>(n), done);
  }
  return true;
}

bool ConnectivityWatch::readChanges() {
  bool changed = false;
  buffer_.resize(kBufferBytes);
  for (;;) {
    ssize_t n = receiveFromKernel(fd_, buffer_.data(), buffer_.size());
    if (n == 0) break;
    if (n < 0) {
      // An error other than a lost-message overrun ends the reading and keeps the changes found so
      // far.
      if (errno != ENOBUFS) break;
      // Messages were lost: the state is read again, and that counts as a change.
      links_.clear();
      // A dump lists only what exists now, so links and routes that vanished unseen would stay if
      // the old state were not cleared.
      defaults_.clear();
      std::string error;
      dump(RTM_GETLINK, error);
      dump(RTM_GETROUTE, error);
      changed = true;
      continue;
    }
    bool done = false;
    // apply stands first so that it still runs once changed is true; the other order would skip
    // the remaining messages.
    changed = apply(buffer_.data(), static_cast<std::size_t>(n), done) || changed;
  }
  return changed;
}

bool ConnectivityWatch::apply(const char* data, std::size_t size, bool& done) {
  bool changed = false;
  auto len = static_cast<unsigned int>(size);
  for (auto* h = reinterpret_cast<const nlmsghdr*>(data); NLMSG_OK(h, len); h = NLMSG_NEXT(h, len)) {
    // An error reply ends the wait as well, so a refused request does not run to the time limit.
    if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
      done = true;
      continue;
    }
    changed = applyOne(h) || changed;
  }
  return changed;
}

bool ConnectivityWatch::applyOne(const nlmsghdr* h) {
  const int type = h->nlmsg_type;
  if (type == RTM_NEWLINK || type == RTM_DELLINK) {
    if (h->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) return false;
    const auto* ifi = static_cast<const ifinfomsg*>(NLMSG_DATA(h));
    // IFF_UP is the administrative setting and IFF_RUNNING the operational state, so an enabled
    // port without a cable counts as down.
    const bool up = type == RTM_NEWLINK && (ifi->ifi_flags & IFF_UP) && (ifi->ifi_flags & IFF_RUNNING);
    auto it = links_.find(ifi->ifi_index);
    // An unknown link counts as down: one that appears down is no change, one that appears up is.
    const bool was = it != links_.end() && it->second;
    if (type == RTM_DELLINK) links_.erase(ifi->ifi_index);
    else links_[ifi->ifi_index] = up;
    return was != up;
  }
  if (type != RTM_NEWROUTE && type != RTM_DELROUTE) return false;
  if (h->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) return false;
  const auto* r = static_cast<const rtmsg*>(NLMSG_DATA(h));
  // A prefix length of 0 makes it a default route; the unicast test leaves out unreachable and
  // blackhole defaults.
  if (r->rtm_dst_len != 0 || r->rtm_type != RTN_UNICAST) return false;
  if (r->rtm_family != AF_INET && r->rtm_family != AF_INET6) return false;
  // rtm_table has only 8 bits, so the RTA_TABLE attribute, when present, replaces it with the full
  // id.
  std::uint32_t table = r->rtm_table, metric = 0;
  int link = 0;
  std::string gateway, paths;
  int attrLen = static_cast<int>(RTM_PAYLOAD(h));
  for (auto* a = RTM_RTA(r); RTA_OK(a, attrLen); a = RTA_NEXT(a, attrLen)) {
    const std::size_t n = RTA_PAYLOAD(a);
    switch (a->rta_type) {
      case RTA_TABLE:
        if (n >= sizeof table) std::memcpy(&table, RTA_DATA(a), sizeof table);
        break;
      case RTA_PRIORITY:
        if (n >= sizeof metric) std::memcpy(&metric, RTA_DATA(a), sizeof metric);
        break;
      case RTA_OIF:
        if (n >= sizeof link) std::memcpy(&link, RTA_DATA(a), sizeof link);
        break;
      case RTA_GATEWAY:
        gateway = hex(RTA_DATA(a), n);
        break;
      // A route with several next hops lists them here, so the raw bytes go into the key to tell
      // such routes apart.
      case RTA_MULTIPATH:
        paths = hex(RTA_DATA(a), n);
        break;
      default:
        break;
    }
  }
  // The local table holds the machine's own addresses, never a way out.
  if (table == RT_TABLE_LOCAL) return false;
  // Removal must build the same key as the addition to find the entry. An IPv4 default in table
  // 254 with metric 100 on link 3 and no gateway gives "2/254/100/3//".
  const std::string key = std::to_string(r->rtm_family) + "/" + std::to_string(table) + "/" + std::to_string(metric) +
                          "/" + std::to_string(link) + "/" + gateway + "/" + paths;
  // insert reports false for a key already held, so a route announced twice counts once.
  if (type == RTM_NEWROUTE) return defaults_.insert(key).second;
  return defaults_.erase(key) > 0;
}

}  // namespace kh
