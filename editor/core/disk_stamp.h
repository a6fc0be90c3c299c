// What the editor last knew of its file on disk, to notice a change made by
// another program: the modification time and the size.
#pragma once

#include <cstdint>
#include <string>

namespace editor {

struct DiskStamp {
  bool exists = false;
  int64_t modified_ns = 0;
  int64_t size = 0;
  bool operator==(const DiskStamp&) const = default;
};

// The file's stamp now (through links, as the file is read).
DiskStamp StampOf(const std::string& path);

}  // namespace editor
