// Named shared memory of the user, the stand-in for a page-file-backed file
// mapping of the session: the file
//   <session folder>/objects/<name>
// (SessionFolder() of platform/user_folders.h: $XDG_RUNTIME_DIR/qentra when
// XDG_RUNTIME_DIR is the user's own folder, else /tmp/qentra-<uid>; then
// the session's key, "x-0" for the X display ":0"), created 0600. Only the
// user can make a name there, since the folders are the user's, 0700. An
// object is still refused when it is not a regular file of the user, is
// open to others (checked before anything waits on it), or another process
// keeps it locked. Outside programs of the same session find the object by
// that path and map the file (MAP_SHARED).
//
// The object lives while any of our processes has it open, as a mapping
// does: each opener holds a shared flock on it, and the last one to close
// removes the name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class SharedMemory {
 public:
  SharedMemory() = default;
  // `kind` names the object in errors ("shared memory", "event").
  explicit SharedMemory(const char* kind) : kind_(kind) {}
  ~SharedMemory() { Close(); }
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  SharedMemory(SharedMemory&& other) noexcept;
  SharedMemory& operator=(SharedMemory&& other) noexcept;

  // Creates the object, or opens it when it exists, with at least `size`
  // bytes mapped read-write (a new object is zero-filled). False with
  // `error` set on failure; nothing is left open then.
  bool Create(std::string_view name, size_t size, std::string* error = nullptr);
  // Opens an existing object only.
  bool Open(std::string_view name, size_t size, std::string* error = nullptr);
  void Close();

  bool IsOpen() const { return data_ != nullptr; }
  bool CreatedHere() const { return created_; }  // false when it existed
  void* Data() const { return data_; }
  size_t Size() const { return size_; }

  // Where the session's object `name` lives (the folders made on the way);
  // empty with `error` when `name` is not a plain name (1-200 characters,
  // no '/', not "." or "..") or the session's folder cannot be had.
  static std::string FilePath(std::string_view name, std::string* error = nullptr);

 private:
  bool Map(std::string_view name, size_t size, bool create, std::string* error);

  const char* kind_ = "shared memory";
  std::string path_;
  int fd_ = -1;
  void* data_ = nullptr;
  size_t size_ = 0;
  bool created_ = false;
};

}  // namespace platform
