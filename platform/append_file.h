// Files written at their end (a console log, traces appended to a file), by
// the rules of the saves in platform/file.h: a link is followed, except one
// another user placed in a shared sticky folder; a device or FIFO is
// written as it stands, and a FIFO nobody reads is refused instead of
// waited for; a folder or socket is refused; a new file gets the umask's
// mode.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Opens `path` to write at its end; `empty` first empties a regular file.
// The descriptor (blocking, closed on exec), or -1 with `error` set
// ("cannot write <path>: <reason>").
int OpenForAppend(const std::string& path, bool empty, std::string* error = nullptr);

// Appends `data` to `path`, opened as above; false with `error` set.
bool AppendToFile(const std::string& path, std::string_view data, std::string* error = nullptr);

}  // namespace platform
