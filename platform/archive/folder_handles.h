// Folders worked from open handles. Every step below a handle names one entry of that
// folder and is taken with O_NOFOLLOW, so a symbolic link met anywhere is refused, never
// followed, and nothing is looked up again by a path rebuilt from strings.
#pragma once
#include <string>
#include <vector>

namespace kh {

// An open file descriptor that closes itself.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Opens the folder `name` directly inside dir (a handle, or AT_FDCWD with a path for the
// first folder), never through a link; an invalid handle with errno set on failure.
UniqueFd openFolderAt(int dir, const char* name);
// Makes the folder `name` inside dir if it is not there and opens it. A link, or
// something other than a folder, under that name is an error (ENOTDIR or ELOOP).
UniqueFd makeFolderAt(int dir, const char* name, unsigned mode = 0755);
// The names of the entries of the folder open as dir ("." and ".." left out), read whole
// through a handle of its own, so dir's own handle is not disturbed. False with errno set
// when the folder cannot be listed.
bool listFolder(int dir, std::vector<std::string>& names);
// Removes `name` inside dir: a file, a link (not what it points to) or a whole folder
// tree. A missing name is no error. False with why on failure.
bool removeTreeAt(int dir, const char* name, std::string& why);

}  // namespace kh
