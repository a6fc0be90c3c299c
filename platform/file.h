// Whole-file reads and atomic replacement. Files we own are replaced through
// a temporary file, fsync and rename, so a failed write loses nothing.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Reads a whole file of at most `max_size` bytes. False with `error` set when
// the file is missing, unreadable, not a regular file or too large. A FIFO or
// device is refused without waiting for a writer.
bool ReadWholeFile(const std::string& path, std::string& out, std::string* error = nullptr,
                   uint64_t max_size = uint64_t{1} << 30);
// The same into bytes, for a file that is kept as it was read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out,
                   std::string* error = nullptr, uint64_t max_size = uint64_t{1} << 30);

// Opens `path` for reading when it is a regular file, without waiting on a
// FIFO or device: the descriptor (blocking reads from then on), or -1 with
// `error` set.
int OpenRegularFile(const std::string& path, std::string* error = nullptr);

// How far a replacement goes before it returns. kDurable syncs the data and
// then the folder, so the new file survives a power cut. kReplaceOnly keeps
// the atomic rename (a reader sees the old file or the whole new one) but
// leaves the flush to the system: for outputs a rerun makes again.
enum class WriteSync : uint8_t { kDurable, kReplaceOnly };

// Writes `data` to a temporary file beside `path`, syncs it and renames it
// over `path`. A symbolic link is written through: the temporary file goes
// beside the link's target and replaces it, the link stays (a link another
// user left in a folder open to everyone is refused, whether it names the file
// or a folder on its way). A device or FIFO is written in place. An
// existing file of our own keeps its permission bits (without set-id or
// sticky bits); a new one gets the umask's, and any other file the umask's
// without the bits it did not have. One this process may not write to
// (read-only to its user) is refused and left as it was. On failure the old
// file is untouched and the temporary file is removed. Temporary files of
// the same file left by a process that no longer runs are removed first.
// A file that cannot be replaced (its folder takes no new file, or it is
// mounted on its own place) but may be written is written over instead,
// once the whole text is at hand and room for it is taken.
bool AtomicWriteFile(const std::string& path, std::string_view data,
                     std::string* error = nullptr, WriteSync sync = WriteSync::kDurable);

// The same for a file written piece by piece: the data goes to the temporary
// file as it comes, and Commit puts it in place. Without a successful Commit
// the old file is untouched and the temporary file is removed.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::string path, WriteSync sync = WriteSync::kDurable)
      : path_(std::move(path)), sync_(sync) {}
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary file; false with `error` set when it cannot be.
  bool Open(std::string* error = nullptr);
  // False once a write has failed; Commit then fails too.
  bool Append(std::string_view data);
  bool Commit(std::string* error = nullptr);
  // After a commit, what the user should be told although the save
  // succeeded (a file of several names whose other names keep the old
  // contents); empty when nothing.
  const std::string& Notice() const { return notice_; }

 private:
  void Discard();
  bool OpenInPlace(bool through_link, std::string* error);
  int Rewrite(std::string_view bytes);

  std::string path_;
  WriteSync sync_;
  std::string target_;  // the file written: `path_`, or where its links lead
  std::string temp_;
  std::string folder_;
  int fd_ = -1;
  int error_ = 0;  // the errno of the first failed write
  bool in_place_ = false;  // a device or FIFO, written without a temporary file
  bool rewrite_ = false;   // a file whose folder takes no new file: written over at Commit
  std::string pending_;    // what it gets
  std::string notice_;
};

bool FileExists(const std::string& path);       // any kind of file
// Whether the file `path` names may have been put there by another user for
// this one to run: it, or a link on the way to it, lies in a folder open
// to everyone and belongs neither to this user nor, in a sticky folder
// (/tmp), to that folder's owner. A program checks this for files it picks by itself; a
// file the user names is the user's choice.
bool PlacedByAnotherUser(const std::string& path);
bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);
// Whether this process may make and replace files in the folder `path`
// (a folder of root's in a shared installation is not, for its users).
bool MayWriteIn(const std::string& path);
// Creates the folder and its parents with `mode`; true when it exists after.
bool MakeDirectories(const std::string& path, unsigned mode = 0755);

// An advisory lock on a folder, held while the object lives, for writers
// that read a file, merge and replace it. The lock is on the file ".lock" in
// the folder, made 0600 and used only when it belongs to this user, so no
// other user can take it. A holder that keeps it longer than `wait_ms` is
// not waited for: nothing is locked, Locked() says so and TimedOut() says
// why. Otherwise nothing is locked when the file cannot be had.
class FolderLock {
 public:
  static constexpr int kDefaultWaitMs = 10000;
  explicit FolderLock(const std::string& folder, int wait_ms = kDefaultWaitMs);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool Locked() const { return fd_ >= 0; }
  bool TimedOut() const { return timed_out_; }

 private:
  int fd_ = -1;
  bool timed_out_ = false;
};

}  // namespace platform
