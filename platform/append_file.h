// Files written at their end (a console log, traces appended to a file), by
// the rules of the saves in platform/file.h: a link is followed, except one
// another user placed in a folder open to everyone; a file or FIFO another
// user placed there is refused too; a device or FIFO is
// written as it stands, and a FIFO nobody reads is refused instead of
// waited for; a folder or socket is refused; a new file gets the umask's
// mode.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Opens `path` to write at its end; `empty` first empties a regular file.
// The descriptor (non-blocking, closed on exec: write it with WriteWhole),
// or -1 with `error` set ("cannot write <path>: <reason>").
int OpenForAppend(const std::string& path, bool empty, std::string* error = nullptr);

// Writes all of `data` to a descriptor of OpenForAppend: a FIFO's reader is
// waited for while it takes data, and one that took nothing for 30 seconds
// fails the write (errno ETIMEDOUT), as does one that went (EPIPE, without
// the signal that would end the program). False with errno set.
bool WriteWhole(int fd, std::string_view data);

// Appends `data` to `path`, opened as above; false with `error` set.
bool AppendToFile(const std::string& path, std::string_view data, std::string* error = nullptr);

}  // namespace platform
