// Named shared memory of the user, the stand-in for a page-file-backed file
// mapping: a POSIX shared-memory object named "/qentra-<uid>-<name>",
// created 0600 and refused when it belongs to another user or is open to
// others (checked before anything waits on it), or when another process
// keeps it locked. Outside programs open the same object by that name.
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

  // The system-wide name of the user's object `name`; empty when `name` is
  // not a plain name (1-200 characters, no '/').
  static std::string SystemName(std::string_view name);

 private:
  bool Map(std::string_view name, size_t size, bool create, std::string* error);

  std::string system_name_;
  int fd_ = -1;
  void* data_ = nullptr;
  size_t size_ = 0;
  bool created_ = false;
};

}  // namespace platform
