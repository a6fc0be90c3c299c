// Global atoms: a table of reference-counted names shared by the processes
// of the user's session, kept in the session's part of the runtime folder. Adding a name that is
// there raises its count, deleting lowers it, and at zero the name is gone.
// Names compare without regard to ASCII case, as Win32 atoms do. The table
// is a file under a lock file (flock), so concurrent processes never lose
// an update, and it is replaced atomically, so a reader never sees half.
//
// The same table type keeps the session's registered window message names
// (a table of its own, never shrinking).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

using Atom = uint16_t;  // 0xC000-0xFFFF; 0 is "none"

inline constexpr Atom kFirstAtom = 0xC000;
inline constexpr size_t kMaxAtomName = 255;

class AtomTable {
 public:
  // `table` names the file in `folder` ("atoms", "messages").
  AtomTable(std::string folder, std::string table);

  // 0 with `error` set when the name is empty, longer than kMaxAtomName or
  // holds CR, LF or NUL, when the table is full or cannot be written.
  Atom Add(std::string_view name, std::string* error = nullptr);
  // Adds the name only when it is missing, leaving its count as it is.
  Atom Register(std::string_view name, std::string* error = nullptr);
  Atom Find(std::string_view name) const;
  // Lowers the atom's count and removes it at zero; false when there is no
  // such atom.
  bool Delete(Atom atom, std::string* error = nullptr);
  std::optional<std::string> Name(Atom atom) const;
  uint32_t Count(Atom atom) const;  // 0 when missing

 private:
  enum class Mode { kAdd, kRegister };
  Atom Change(std::string_view name, Mode mode, std::string* error);

  std::string folder_;
  std::string table_;
};

// The session's global atom table in SessionFolder(); these fail (0, false)
// when the session's folder cannot be had.
Atom GlobalAddAtom(std::string_view name, std::string* error = nullptr);
Atom GlobalFindAtom(std::string_view name);
bool GlobalDeleteAtom(Atom atom, std::string* error = nullptr);

}  // namespace platform
