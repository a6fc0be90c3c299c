// The status word the updater keeps per device, shared by every updater the
// user runs: one small file per device key in a private folder, read and
// written under an advisory lock, so a second updater sees the bits the
// first one set.
#pragma once

#include <cstdint>
#include <string>

namespace fwusb {

class StatusStore {
 public:
  // `folder` is created 0700 when missing.
  explicit StatusStore(std::string folder) : folder_(std::move(folder)) {}

  // A missing word reads as 0. False when the key is not a plain name or
  // the file cannot be used.
  bool Read(const std::string& key, uint32_t* word) const;
  bool Write(const std::string& key, uint32_t word) const;

  // Holds the device's lock for a sequence of transfers that must not be
  // interleaved with another updater's (a unit selection and its request).
  class Hold {
   public:
    Hold(const StatusStore& store, const std::string& key);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    bool ok() const { return fd_ >= 0; }

   private:
    int fd_ = -1;
  };

  const std::string& folder() const { return folder_; }

 private:
  // The file of `key`, opened and locked; -1 on failure.
  int OpenLocked(const std::string& key, bool exclusive) const;

  std::string folder_;
};

// The default folder: "flashor" in the per-user runtime folder.
std::string DefaultStatusFolder();

}  // namespace fwusb
