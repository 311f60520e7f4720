// Every named behaviour of the app is callable by its name (item taps, per-book
// switches, download handlers, report rows...). Families of near-identical handlers are
// registered from tables instead of being written out one by one.
#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kh {

class HandlerRegistry {
 public:
  using Handler = std::function<void()>;
  // Registers or replaces a handler.
  void add(const std::string& name, Handler fn) { handlers_[name] = std::move(fn); }
  bool has(const std::string& name) const { return handlers_.count(name) != 0; }
  // Runs the handler; false when no handler has that name.
  bool call(const std::string& name) const {
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return false;
    auto fn = it->second;  // a handler may re-register handlers
    fn();
    return true;
  }
  // Names of handlers that take an event or arguments and are bound or called directly
  // (planetdown, o_dl_switch, ...), so that every name the app answers to can be listed.
  void declare(const std::string& name) { declared_.insert(name); }
  bool declared(const std::string& name) const { return declared_.count(name) != 0; }
  // Every registered and declared name.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (auto& [n, f] : handlers_) out.push_back(n);
    out.insert(out.end(), declared_.begin(), declared_.end());
    return out;
  }

 private:
  std::map<std::string, Handler> handlers_;
  std::set<std::string> declared_;
};

}  // namespace kh
