/*
 * Packs a file's time and size into one comparable stamp; an empty path or failed stat gives the
 * default.
 */
#include "editor/core/disk_stamp.h"

#include <sys/stat.h>

namespace editor {

DiskStamp StampOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
  return {true, static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          static_cast<int64_t>(st.st_size)};
}

}  // namespace editor
