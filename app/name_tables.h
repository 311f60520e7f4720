// The tables through which a class of app/ meets the outside: its named handlers and its
// named fields, each listed once, so registering, reading and listing go by the same rows.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/base/handler_registry.h"

namespace kh {

// A handler name and what it runs on its owner; nothing for a name that is bound to an
// event with its argument (a press, a swipe) and is only declared.
template <typename T>
struct HandlerRow {
  const char* name;
  void (*run)(T&);
};

// A field name and how its value is read as text.
template <typename T>
struct FieldRow {
  const char* name;
  std::string (*read)(const T&);
};

template <typename T, std::size_t N>
void registerRows(HandlerRegistry& registry, T& owner, const HandlerRow<T> (&rows)[N]) {
  for (const HandlerRow<T>& r : rows) {
    if (r.run) registry.add(r.name, [&owner, run = r.run] { run(owner); });
    else registry.declare(r.name);
  }
}

template <typename T, std::size_t N>
std::optional<std::string> readRow(const T& owner, const FieldRow<T> (&rows)[N], const std::string& name) {
  for (const FieldRow<T>& r : rows)
    if (name == r.name) return r.read(owner);
  return std::nullopt;
}

template <typename T, std::size_t N>
void listRows(const FieldRow<T> (&rows)[N], std::vector<std::string>& out) {
  for (const FieldRow<T>& r : rows) out.emplace_back(r.name);
}

}  // namespace kh
