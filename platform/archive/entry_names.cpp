/*
 * Splits entry names into parts, checks the parts, and places them in an in-memory tree that finds
 * collisions. Nodes are known by their index, and one map leads from a parent and a folded name to
 * the child.
 */
#include "platform/archive/entry_names.h"

namespace kh {

// The parts are views into name, so its text must outlive them.
std::vector<std::string_view> nameParts(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // With <=, an empty rest is still visited once and dropped: "a/" gives just "a".
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

const char* partsProblem(const std::vector<std::string_view>& parts) {
  if (parts.size() > kMaxEntryDepth) return "name nested too deeply";
  for (std::string_view part : parts) {
    // The start-up sweep removes every folder of this prefix it finds in the content tree.
    if (part.substr(0, std::char_traits<char>::length(kStagingPrefix)) == kStagingPrefix) return "reserved name";
    if (part.size() > kMaxNamePart) return "name part longer than 255 bytes";
  }
  return nullptr;
}

EntryTree::Placed EntryTree::place(const std::vector<std::string_view>& parts, bool isFolder) {
  Placed out;
  std::uint32_t at = kRoot;
  std::string key;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    // The key is the parent's id, a NUL and the lower-cased part, so "F1" and "f1" under the root
    // share one key. The NUL keeps id 1 with "2a" apart from id 12 with "a".
    key = std::to_string(at);
    key += '\0';
    for (char c : parts[i]) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    auto found = children_.find(key);
    if (found != children_.end()) {
      // A collision can only come before any node is added, since a new node has no children; a
      // refused name leaves the tree unchanged.
      const Node& n = nodes_[found->second];
      // Only a folder may be gone through, and only a folder entry may meet one again.
      if (n.isFile || (last && !isFolder)) return Placed{};
      out.spelled.push_back(n.spelling);
      if (last) out.parent = at;
      at = found->second;
      continue;
    }
    const auto id = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back(Node{std::string(parts[i]), last && !isFolder});
    children_.emplace(key, id);
    out.spelled.emplace_back(parts[i]);
    if (last) out.parent = at;
    at = id;
  }
  out.ok = !parts.empty();
  out.node = at;
  return out;
}

}  // namespace kh
