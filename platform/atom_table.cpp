#include "platform/atom_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace platform {

namespace {

// The tables live in the runtime folder, which ends with the user's session:
// the rename keeps readers from seeing half a table, and nothing of it has to
// outlive a power cut, so the writes are not synced to the disk.
constexpr WriteSync kTableSync = WriteSync::kReplaceOnly;

// One row per atom: "C00A 2 Name\n" (atom in hex, count, the name to the
// end of the line). 16,384 rows of at most 255 bytes bound the file.
constexpr uint64_t kMaxTableBytes = 16384 * (kMaxAtomName + 20);

struct Row {
  Atom atom = 0;
  uint32_t count = 0;
  std::string name;
};

bool ParseRow(std::string_view line, Row& row) {
  auto blank1 = line.find(' ');
  if (blank1 == std::string_view::npos) return false;
  auto blank2 = line.find(' ', blank1 + 1);
  if (blank2 == std::string_view::npos) return false;
  unsigned atom = 0;
  auto [p1, e1] = std::from_chars(line.data(), line.data() + blank1, atom, 16);
  auto [p2, e2] = std::from_chars(line.data() + blank1 + 1, line.data() + blank2, row.count);
  if (e1 != std::errc() || p1 != line.data() + blank1 || e2 != std::errc() ||
      p2 != line.data() + blank2 || atom < kFirstAtom || atom > 0xFFFF || row.count == 0) {
    return false;
  }
  row.atom = static_cast<Atom>(atom);
  row.name = std::string(line.substr(blank2 + 1));
  // A name no Add could have written (a NUL or CR in it) is a damaged row:
  // kept, it would be written back cut at its NUL and then name another
  // row's atom.
  return !row.name.empty() && row.name.size() <= kMaxAtomName &&
         row.name.find_first_of(std::string_view("\r\0", 2)) == std::string::npos;
}

// Rows that do not parse (a table damaged by hand) are left out.
std::vector<Row> ReadRows(const std::string& path) {
  std::vector<Row> rows;
  std::string text;
  if (!ReadWholeFile(path, text, nullptr, kMaxTableBytes)) return rows;
  for (std::string_view rest = text; !rest.empty();) {
    auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    Row row;
    if (ParseRow(line, row)) rows.push_back(std::move(row));
  }
  return rows;
}

std::string FormatRows(const std::vector<Row>& rows) {
  std::string text;
  for (const Row& row : rows) StrAppendf(text, "%04X %u %s\n", row.atom, row.count, row.name.c_str());
  return text;
}

bool ValidName(std::string_view name, std::string* error) {
  if (name.empty() || name.size() > kMaxAtomName ||
      name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    if (error) *error = "an atom name has 1 to 255 characters and no line break or NUL";
    return false;
  }
  return true;
}

// Holds an exclusive flock on the table's lock file for its lifetime.
class TableLock {
 public:
  TableLock(const std::string& path, std::string* error) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
      if (error) *error = StrPrintf("cannot use the lock file %s", path.c_str());
      Close();
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        if (error) *error = StrPrintf("cannot lock %s: %s", path.c_str(), std::strerror(errno));
        Close();
        return;
      }
    }
  }
  ~TableLock() { Close(); }
  bool Held() const { return fd_ >= 0; }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    fd_ = -1;
  }
  int fd_ = -1;
};

Row* FindRow(std::vector<Row>& rows, std::string_view name) {
  for (Row& row : rows) {
    if (EqualsNoCase(row.name, name)) return &row;
  }
  return nullptr;
}

}  // namespace

AtomTable::AtomTable(std::string folder, std::string table)
    : folder_(std::move(folder)), table_(std::move(table)) {}

Atom AtomTable::Change(std::string_view name, Mode mode, std::string* error) {
  if (!ValidName(name, error)) return 0;
  std::string path = JoinPath(folder_, table_);
  TableLock lock(path + ".lock", error);
  if (!lock.Held()) return 0;
  std::vector<Row> rows = ReadRows(path);
  if (Row* found = FindRow(rows, name)) {
    if (mode == Mode::kRegister) return found->atom;
    // A count at its highest stays there: wrapping to 0 would drop the row
    // the next time the table is read.
    if (found->count < UINT32_MAX) found->count++;
  } else {
    // The lowest free number, so numbers stay small and are reused.
    std::vector<bool> used(0x10000 - kFirstAtom);
    for (const Row& row : rows) used[row.atom - kFirstAtom] = true;
    size_t free = 0;
    while (free < used.size() && used[free]) ++free;
    if (free == used.size()) {
      if (error) *error = "the atom table is full";
      return 0;
    }
    rows.push_back({static_cast<Atom>(kFirstAtom + free), 1, std::string(name)});
  }
  Atom atom = FindRow(rows, name)->atom;
  if (!AtomicWriteFile(path, FormatRows(rows), error, kTableSync)) return 0;
  return atom;
}

Atom AtomTable::Add(std::string_view name, std::string* error) {
  return Change(name, Mode::kAdd, error);
}

Atom AtomTable::Register(std::string_view name, std::string* error) {
  return Change(name, Mode::kRegister, error);
}

Atom AtomTable::Find(std::string_view name) const {
  if (!ValidName(name, nullptr)) return 0;
  std::vector<Row> rows = ReadRows(JoinPath(folder_, table_));
  Row* row = FindRow(rows, name);
  return row ? row->atom : 0;
}

bool AtomTable::Delete(Atom atom, std::string* error) {
  std::string path = JoinPath(folder_, table_);
  TableLock lock(path + ".lock", error);
  if (!lock.Held()) return false;
  std::vector<Row> rows = ReadRows(path);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].atom != atom) continue;
    if (--rows[i].count == 0) rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
    return AtomicWriteFile(path, FormatRows(rows), error, kTableSync);
  }
  if (error) *error = StrPrintf("no atom %04X", atom);
  return false;
}

std::optional<std::string> AtomTable::Name(Atom atom) const {
  for (Row& row : ReadRows(JoinPath(folder_, table_))) {
    if (row.atom == atom) return std::move(row.name);
  }
  return std::nullopt;
}

uint32_t AtomTable::Count(Atom atom) const {
  for (const Row& row : ReadRows(JoinPath(folder_, table_))) {
    if (row.atom == atom) return row.count;
  }
  return 0;
}

namespace {

std::optional<AtomTable> UserAtoms(std::string* error) {
  std::string folder = SessionFolder(error);
  if (folder.empty()) return std::nullopt;
  return AtomTable(folder, "atoms");
}

}  // namespace

Atom GlobalAddAtom(std::string_view name, std::string* error) {
  auto table = UserAtoms(error);
  return table ? table->Add(name, error) : 0;
}

Atom GlobalFindAtom(std::string_view name) {
  auto table = UserAtoms(nullptr);
  return table ? table->Find(name) : 0;
}

bool GlobalDeleteAtom(Atom atom, std::string* error) {
  auto table = UserAtoms(error);
  return table && table->Delete(atom, error);
}

}  // namespace platform
