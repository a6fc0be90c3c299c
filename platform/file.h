// Whole-file reads and atomic replacement. Files we own are replaced through
// a temporary file, fsync and rename, so a failed write loses nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Reads a whole file of at most `max_size` bytes. False with `error` set when
// the file is missing, unreadable, not a regular file or too large.
bool ReadWholeFile(const std::string& path, std::string& out, std::string* error = nullptr,
                   uint64_t max_size = uint64_t{1} << 30);

// Writes `data` to a temporary file beside `path`, syncs it and renames it
// over `path`. An existing file keeps its permission bits. On failure the old
// file is untouched and the temporary file is removed.
bool AtomicWriteFile(const std::string& path, std::string_view data,
                     std::string* error = nullptr);

bool FileExists(const std::string& path);       // any kind of file
bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);
// Creates the folder and its parents with `mode`; true when it exists after.
bool MakeDirectories(const std::string& path, unsigned mode = 0755);

}  // namespace platform
