// The program's source files: the list made at load, the search for each
// file's text from its recorded path, placeholder lines for a file not
// found, the address range, the mixed rows and the widest line.
#include "debugger/program/prg_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "debugger/command/console.h"
#include "debugger/program/prg_data.h"
#include "debugger/program/program_table.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "platform/strformat.h"

// line_starts keeps one more entry than there are lines: line i runs from entry i to entry i + 1.
// Adding "ab" and then "c" gives the text "abc", the starts 0, 2, 3 and a count of 2. The count is
// derived from the starts, so a count of -1 left by ClearText does no harm here.
void PrgSourceFile::AddLine(std::string_view line) {
  if (line_starts.empty()) line_starts.push_back(0);
  text.append(line);
  line_starts.push_back(static_cast<uint32_t>(text.size()));
  line_count = static_cast<int32_t>(line_starts.size() - 1);
}

// The search key pairs the address with the lowest possible row, so the search lands on the first
// row of that address. Only an address that has its own row matches; one inside a shown
// instruction gives -1. It relies on the order BuildMixedRows leaves.
int32_t PrgSourceFile::MixedRowOf(uint32_t address) const {
  const auto it = std::lower_bound(mixed_by_address.begin(), mixed_by_address.end(),
                                   std::pair<uint32_t, int32_t>(address, INT32_MIN));
  return it != mixed_by_address.end() && it->first == address ? it->second : -1;
}

void PrgSourceFile::ClearText() {
  text.clear();
  line_starts.clear();
  // -1 means not read, which makes GetSourceFile read the text again; 0 is a file that was read
  // and has no lines.
  line_count = -1;
}

// Each folder is tried with every tail of the recorded path, longest first, and the folder order
// is the priority. For "d:/a/b.c" the tails start at 0, 2, 3 and 5; the one at 2 begins with a
// slash and is skipped, so a folder "/src" gives "/src/d:/a/b.c", "/src/a/b.c" and "/src/b.c".
std::vector<std::string> SourceCandidates(std::string_view recorded,
                                          const SourceSearchBases& bases) {
  std::vector<std::string> folders;
  // A drive in the recorded path ("/cygdrive/d/...", "d:...") names a drive
  // root; here every drive and a plain absolute path share the one root.
  const bool cygdrive = recorded.size() > 10 && recorded.substr(0, 10) == "/cygdrive/";
  const bool drive = recorded.size() > 1 && recorded[1] == ':';
  const bool absolute = !recorded.empty() && (recorded[0] == '/' || recorded[0] == '\\');
  if (cygdrive || drive || absolute) folders.push_back(bases.drive_root);
  folders.push_back(bases.program_folder);
  if (!bases.program_folder.empty()) {
    folders.push_back(platform::AbsolutePath(platform::JoinPath(bases.program_folder, "..")));
  }
  for (const std::string& dir : bases.source_dirs) folders.push_back(dir);

  // A double-byte character is taken whole: its trail byte is no '\\'.
  const int code_page = platform::AnsiCodePage();
  std::vector<size_t> tails{0};
  for (size_t i = 0; i < recorded.size(); ++i) {
    const char c = recorded[i];
    if (i + 1 < recorded.size() && platform::IsDbcsLeadByte(code_page, static_cast<unsigned char>(c)))
      ++i;
    else if (c == '/' || c == '\\' || c == ':')
      tails.push_back(i + 1);
  }
  std::vector<std::string> out;
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    std::string base = platform::ToSlashes(folder);
    if (base.back() != '/') base += '/';
    for (size_t at : tails) {
      if (at >= recorded.size() || recorded[at] == '/' || recorded[at] == '\\') continue;
      std::string candidate = base;
      candidate.append(recorded.substr(at));
      out.push_back(platform::AbsolutePath(platform::ToSlashes(candidate)));
    }
  }
  return out;
}

// The file object is changed only after the whole read has succeeded, so false leaves it as it was
// and the caller can try the next candidate.
bool ReadSourceText(const std::string& path, PrgSourceFile& file) {
  // Only a regular file: a folder or a pipe must neither fail late nor hang.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // Sized from the file (one byte over, so the end shows without a second
  // allocation) and grown only while a file being written grows.
  std::string bytes;
  const size_t told = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  bytes.resize(std::min(kSourceFileMaxBytes, std::max<size_t>(told + 1, 4096)));
  size_t got = 0;
  bool failed = false;
  for (;;) {
    // A full buffer must grow before the next read: a read of zero bytes returns 0 and would pass
    // for the end of the file.
    if (got == bytes.size()) {
      if (got == kSourceFileMaxBytes) break;
      bytes.resize(std::min(kSourceFileMaxBytes, bytes.size() * 2));
    }
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      failed = true;
      break;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (failed) return false;
  bytes.resize(got);
  if (got == kSourceFileMaxBytes) {
    DebugTrace(2, "%s : only the first %zu bytes are shown\n", path.c_str(), got);
  }

  file.ClearText();
  file.text.reserve(bytes.size());
  // The count starts at 0, not -1, so an empty file still counts as read.
  file.line_starts.push_back(0);
  file.line_count = 0;
  size_t pos = 0;
  // A line end closes a line and opens none: "a\n" is one line, "a\nb" is two.
  while (pos < bytes.size() && static_cast<size_t>(file.line_count) < kSourceFileMaxLines) {
    size_t end = bytes.find('\n', pos);
    const size_t next = end == std::string::npos ? bytes.size() : end + 1;
    if (end == std::string::npos) end = bytes.size();
    if (end > pos && bytes[end - 1] == '\r') --end;  // text mode: CR LF is one line end
    file.AddLine(std::string_view(bytes).substr(pos, end - pos));
    pos = next;
  }
  if (pos < bytes.size()) {
    DebugTrace(2, "%s : only the first %zu lines are shown\n", path.c_str(), kSourceFileMaxLines);
  }
  return true;
}

// Both the shown text and the widest line take their tab width from here, which keeps the two in
// step.
int SourceTabWidth(int kind, int tab_c, int tab_asm) {
  if (kind == kFileAsm) return tab_asm;
  if (kind == kFileC) return tab_c;
  return 8;
}

// A tab moves on to the next multiple of the tab width: with 4, column 5 goes to (5 / 4 + 1) * 4 =
// 8, and column 8 goes to 12. A width below 1 is raised to 1, as it is a divisor.
int SourceLineWidth(std::string_view line, int tab) {
  if (tab < 1) tab = 1;
  int width = 0;
  for (char c : line) {
    width = c == '\t' ? (width / tab + 1) * tab : width + 1;
    if (width >= kSourceMaxColumns) return kSourceMaxColumns;
  }
  return width;
}

std::string ExpandSourceLine(std::string_view line, int tab) {
  if (tab < 1) tab = 1;
  std::string out;
  for (char c : line) {
    if (out.size() >= static_cast<size_t>(kSourceMaxColumns)) break;
    if (c == '\t') {
      // The output length is the current column, so a tab is filled with spaces up to its stop, or
      // up to the column limit if that comes first.
      const size_t to = std::min<size_t>((out.size() / tab + 1) * tab, kSourceMaxColumns);
      out.resize(to, ' ');
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // Any control character but a tab ends the line. The unsigned comparison keeps bytes from
      // 0x80 up, which a signed char would make negative and so cut off.
      break;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// An entry is added for every file of the table, whatever GetFileInfo answers, because a position
// in this list must equal the table's file index. Clearing the list destroys the old files, so
// pointers from GetSourceFile do not outlive this call.
int CPrgData::BuildSourceList() {
  m_sourceFiles.clear();
  const ProgramTable& table = TheProgramTable();
  for (size_t i = 0; i < table.FileCount(); ++i) {
    auto file = std::make_unique<PrgSourceFile>();
    const std::vector<uint32_t>* lines = nullptr;
    table.GetFileInfo(i, &file->name, &file->recorded_path, &file->kind, &lines);
    if (lines) file->line_addresses = *lines;
    file->resolved_path = file->recorded_path;
    m_sourceFiles.push_back(std::move(file));
  }
  if (m_settings.net_copy) {
    for (auto& file : m_sourceFiles) ReadSourceFile(*file);
  }
  return 1;
}

// A negative count or width marks a part still to be made. The order matters: the mixed rows need
// the line count from the text and the address range. The list keeps ownership of the returned
// file.
PrgSourceFile* CPrgData::GetSourceFile(int index, bool load) {
  if (index < 0 || static_cast<size_t>(index) >= m_sourceFiles.size()) return nullptr;
  PrgSourceFile& file = *m_sourceFiles[static_cast<size_t>(index)];
  if (!load) return &file;
  if (file.line_count < 0) ReadSourceFile(file);
  if (file.mixed_row_count < 0) {
    // The range only changes with the program, and the mixed rows are
    // rebuilt after every load and memory reload: one walk serves both.
    FindAddressRange(index, file);
    BuildMixedRows(index, file);
  }
  if (file.widest_line < 0) ComputeWidestLine(file);
  return &file;
}

void CPrgData::ReadSourceFile(PrgSourceFile& file) {
  SourceSearchBases bases;
  bases.drive_root = m_settings.drive_root;
  bases.program_folder = m_strDirectory;
  bases.source_dirs = m_settings.source_dirs;
  for (const std::string& candidate : SourceCandidates(file.recorded_path, bases)) {
    if (ReadSourceText(candidate, file)) {
      file.resolved_path = candidate;
      return;
    }
  }
  // With no candidate readable, each entry of the line table gets a placeholder, so its row can
  // still be shown and matched to an address.
  file.ClearText();
  for (size_t i = 0; i < file.line_addresses.size(); ++i) {
    file.AddLine(
        platform::StrPrintf("Line%d : %s", static_cast<int>(i + 1), file.recorded_path.c_str()));
  }
  // Without line addresses no placeholder was added; a count left at -1 would repeat the whole
  // search at every GetSourceFile call.
  if (file.line_count < 0) file.line_count = 0;
  if (file.line_starts.empty()) file.line_starts.push_back(0);
}

// The result is the hull of the file's stretches, and other files may lie inside it. Stretches
// 0x9000 to 0x9010 and 0x9040 to 0x9050, ends excluded, give 0x9000 and 0x904F. A file without
// code keeps -1 as its first address.
void CPrgData::FindAddressRange(int index, PrgSourceFile& file) const {
  const ProgramTable& table = TheProgramTable();
  file.first_address = -1;
  file.last_address = 0;
  table.ForEachStretch(formats::kProgramRomStart, m_dwProgramEnd,
                       [&](uint16_t f, uint32_t, uint64_t from, uint64_t to) {
                         if (f != index) return;
                         if (file.first_address < 0) file.first_address = static_cast<int32_t>(from);
                         file.last_address = static_cast<uint32_t>(to - 1);
                       });
}

void CPrgData::BuildMixedRows(int index, PrgSourceFile& file) {
  const ProgramTable& table = TheProgramTable();
  const uint32_t lines = static_cast<uint32_t>(std::max(file.line_count, 0));
  // The addresses of each line, in address order, from one walk over the
  // file's range (a walk per line would be quadratic).
  std::vector<uint32_t> begin(lines + 1, 0);
  std::vector<uint32_t> addresses;
  if (file.first_address >= 0) {
    const uint32_t first = static_cast<uint32_t>(file.first_address);
    const uint64_t last = file.last_address;
    // Each stretch of one line at once.
    auto for_each_stretch = [&](auto&& take) {
      table.ForEachStretch(first, last + 1, [&](uint16_t f, uint32_t line, uint64_t a, uint64_t end) {
        // The table can name lines beyond the text that was read; they are dropped, as they would
        // index past begin.
        if (f == index && line < lines) take(line, a, end);
      });
    };
    for_each_stretch([&](uint32_t line, uint64_t a, uint64_t end) {
      // Counts go one slot up so that the running sum turns them into start positions: lines of 2,
      // 0 and 4 bytes give 0, 2, 0, 4 and then 0, 2, 2, 6.
      begin[line + 1] += static_cast<uint32_t>(end - a);
    });
    for (uint32_t i = 0; i < lines; ++i) begin[i + 1] += begin[i];
    addresses.resize(begin[lines]);
    // Filling moves these positions on, so it works on a copy; begin is still needed below to
    // bound each line.
    std::vector<uint32_t> fill(begin.begin(), begin.end() - 1);
    for_each_stretch([&](uint32_t line, uint64_t a, uint64_t end) {
      for (; a < end; ++a) addresses[fill[line]++] = static_cast<uint32_t>(a);
    });
  }
  file.mixed_rows.clear();
  for (uint32_t i = 0; i < lines; ++i) {
    file.mixed_rows.push_back(kMixedTextRow | i);
    const uint32_t at = i < file.line_addresses.size() ? file.line_addresses[i] : kPtNoAddress;
    // A line with no address in the program keeps its text row alone.
    if (at < formats::kProgramRomStart || at >= m_dwProgramEnd || file.first_address < 0) continue;
    uint32_t next = 0;  // the bytes of an instruction shown are not rows of their own
    for (uint32_t k = begin[i]; k < begin[i + 1]; ++k) {
      const uint32_t a = addresses[k];
      if (a < next) continue;
      file.mixed_rows.push_back(a);
      // A 4-byte instruction at 0x9000 sets next to 0x9004, so 0x9001 to 0x9003 get no rows. The
      // length can depend on target memory, which is why a memory reload makes these rows stale.
      next = a % 2 == 0 && table.IsCode(a) ? a + InstructionLength(a) : a + 1;
    }
  }
  file.mixed_row_count = static_cast<int32_t>(file.mixed_rows.size());
  // The reverse list for MixedRowOf leaves out text rows. Rows follow the source lines, and a
  // later line may hold a lower address, so the list can need sorting.
  file.mixed_by_address.clear();
  for (size_t r = 0; r < file.mixed_rows.size(); ++r) {
    if (!(file.mixed_rows[r] & kMixedTextRow))
      file.mixed_by_address.emplace_back(file.mixed_rows[r], static_cast<int32_t>(r));
  }
  // Sorted by address, then row: the first of an address comes first.
  if (!std::is_sorted(file.mixed_by_address.begin(), file.mixed_by_address.end()))
    std::sort(file.mixed_by_address.begin(), file.mixed_by_address.end());
}

void CPrgData::ComputeWidestLine(PrgSourceFile& file) const {
  const int tab = SourceTabWidth(file.kind, m_nTabC, m_nTabAsm);
  // Starting from the minimum gives a file without lines a width too.
  int widest = kSourceMinWidth;
  for (int32_t i = 0; i < file.line_count; ++i) {
    widest = std::max(widest, SourceLineWidth(file.Line(i), tab));
  }
  file.widest_line = widest;
}
