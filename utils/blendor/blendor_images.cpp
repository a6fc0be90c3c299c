#include "utils/blendor/blendor_images.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formats/cursor.h"
#include "formats/elf_file.h"
#include "formats/elf32.h"
#include "formats/intel_hex.h"
#include "formats/text_writer.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"

namespace blendor {
namespace {

using platform::StrPrintf;

// HEX lines are read this many characters at a time, without their line
// end; the rest of a longer line is read as a piece of its own.
constexpr size_t kMaxHexLine = 1023;
// HEX files are text of a few characters per byte of the 2 MB space; much
// larger files hold no image this program can use.
constexpr uint64_t kMaxHexFile = uint64_t{256} << 20;

enum class ReadOutcome { kRead, kOpenFailed, kReadFailed };

// Reads up to `max_size` bytes of a file. A file larger than the limit is
// a read failure when `whole` is set, else it is cut at the limit.
ReadOutcome ReadFileBytes(const std::string& path, uint64_t max_size, bool whole,
                          std::string& out) {
  out.clear();
  // A FIFO or device is refused before anything waits on it.
  const int fd = platform::OpenRegularFile(platform::ToSlashes(path));
  std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "rb");
  if (f == nullptr) {
    if (fd >= 0) ::close(fd);
    return ReadOutcome::kOpenFailed;
  }
  char chunk[65536];
  bool ok = true;
  while (out.size() < max_size) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, max_size - out.size()));
    size_t n = std::fread(chunk, 1, want, f);
    out.append(chunk, n);
    if (n < want) {
      ok = !std::ferror(f);
      break;
    }
  }
  if (ok && whole && out.size() == max_size && std::fgetc(f) != EOF) ok = false;
  std::fclose(f);
  return ok ? ReadOutcome::kRead : ReadOutcome::kReadFailed;
}

LoadResult Failed(std::string message) { return {LoadStatus::kFailed, std::move(message)}; }
LoadResult OpenFailed(const std::string& path) {
  return {LoadStatus::kOpenFailed, StrPrintf("ERROR : Fail to open %s\n", path.c_str())};
}

// A whole file of at most `max_size` bytes, or the failure to report.
bool ReadWholeImage(const std::string& path, uint64_t max_size, std::string& bytes,
                    LoadResult& failure) {
  switch (ReadFileBytes(path, max_size, true, bytes)) {
    case ReadOutcome::kOpenFailed: failure = OpenFailed(path); return false;
    case ReadOutcome::kReadFailed:
      failure = Failed(StrPrintf("ERROR : Fail to read %s\n", path.c_str()));
      return false;
    case ReadOutcome::kRead: break;
  }
  return true;
}

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

}  // namespace

LoadResult LoadHexText(const std::string& text, const std::string& path,
                       std::span<uint8_t> buffer) {
  formats::HexReadPolicy policy;
  policy.colon_anywhere = true;
  policy.max_line = kMaxHexLine;
  policy.long_lines_in_pieces = true;
  policy.end_required = false;  // told apart from "no data" below
  // Every address of the 32-bit space is read; what lies past the buffer is
  // dropped here without an error.
  policy.address_limit = ~uint64_t{0};
  policy.overflow = formats::HexOverflow::kIgnore;
  bool has_data = false;
  auto sink = [&](uint32_t address, std::span<const uint8_t> bytes) {
    has_data = true;
    for (size_t i = 0; i < bytes.size(); ++i) {
      uint64_t at = uint64_t{address} + i;
      if (at < buffer.size()) buffer[static_cast<size_t>(at)] = bytes[i];
    }
  };
  formats::HexReadResult r = formats::ReadHexText(text, policy, sink);
  if (!r.Ok())
    return Failed(StrPrintf("ERROR : Invalid data at line-%zu of %s\n", r.line, path.c_str()));
  if (!has_data) return Failed(StrPrintf("ERROR : No valid data in %s\n", path.c_str()));
  if (!r.end_seen) return Failed(StrPrintf("ERROR : No EOD in %s\n", path.c_str()));
  return {};
}

LoadResult LoadHexImage(const std::string& path, std::span<uint8_t> buffer) {
  std::string text;
  LoadResult failure;
  if (!ReadWholeImage(path, kMaxHexFile, text, failure)) return failure;
  return LoadHexText(text, path, buffer);
}

LoadResult LoadBinaryImage(const std::string& path, std::span<uint8_t> buffer) {
  std::string bytes;
  ReadOutcome outcome = ReadFileBytes(path, buffer.size(), false, bytes);
  if (outcome == ReadOutcome::kOpenFailed) return OpenFailed(path);
  if (outcome == ReadOutcome::kReadFailed || bytes.empty())
    return Failed(StrPrintf("ERROR : Fail to read %s\n", path.c_str()));
  std::memcpy(buffer.data(), bytes.data(), bytes.size());
  return {};
}

LoadResult LoadElfImage(const std::string& path, std::span<uint8_t> buffer) {
  formats::MappedElfFile file;
  switch (file.Open(platform::ToSlashes(path))) {
    case formats::MappedElfFile::Status::kOk: break;
    case formats::MappedElfFile::Status::kOpenFailed: return OpenFailed(path);
    case formats::MappedElfFile::Status::kTooLarge:
      return Failed(StrPrintf("ERROR : Fail to read %s (%s)\n", path.c_str(), file.Error().c_str()));
    case formats::MappedElfFile::Status::kReadFailed:
      return Failed(StrPrintf("ERROR : Fail to read %s\n", path.c_str()));
  }
  return LoadElfBytes(file.Bytes(), path, buffer);
}

LoadResult LoadElfBytes(std::span<const uint8_t> file, const std::string& path,
                        std::span<uint8_t> buffer) {
  const LoadResult invalid =
      Failed(StrPrintf("ERROR : Invalid file format %s\n", path.c_str()));
  formats::ByteCursor c(file);
  auto magic = c.Bytes(4);
  if (!c.Ok() || std::memcmp(magic.data(), formats::kElfMagic, 4) != 0) return invalid;
  c.Seek(16);
  if (c.U16le() != formats::ET_EXEC || !c.Ok()) return invalid;
  c.Seek(28);
  const uint32_t phoff = c.U32le();
  c.Seek(42);
  const uint16_t phentsize = c.U16le();
  const uint16_t phnum = c.U16le();
  if (!c.Ok()) return invalid;
  if (phnum == 0) return {};
  // Every header and segment must lie inside the file and every segment
  // inside the buffer; sums are taken in 64 bits so nothing wraps.
  if (phentsize < formats::kElf32ProgramHeaderSize ||
      uint64_t{phoff} + uint64_t{phnum} * phentsize > file.size())
    return invalid;
  struct Segment {
    uint32_t offset, paddr, filesz;
  };
  std::vector<Segment> loads;
  for (uint32_t i = 0; i < phnum; ++i) {
    formats::ByteCursor ph(file.subspan(phoff + size_t{i} * phentsize, phentsize));
    const uint32_t type = ph.U32le();
    const uint32_t offset = ph.U32le();
    ph.Skip(4);  // p_vaddr: segments are placed by their physical addresses
    const uint32_t paddr = ph.U32le();
    const uint32_t filesz = ph.U32le();
    if (type != formats::PT_LOAD) continue;
    if (uint64_t{paddr} + filesz > kBufferSize - 1) return invalid;
    if (uint64_t{offset} + filesz > file.size()) return invalid;
    loads.push_back({offset, paddr, filesz});
  }
  for (const Segment& s : loads)
    if (s.filesz > 0) std::memcpy(buffer.data() + s.paddr, file.data() + s.offset, s.filesz);
  return {};
}

std::string FormatHexImage(std::span<const uint8_t> buffer, uint32_t first, uint32_t last) {
  formats::HexWriter writer;
  // A record never crosses a 16-byte boundary; the writer announces each
  // 64 KB block entered, with 02 records below 1 MB and 04 records above.
  for (uint64_t at = first; at <= last;) {
    uint64_t end = std::min<uint64_t>((at | 0xF) + 1, uint64_t{last} + 1);
    writer.Data(static_cast<uint32_t>(at), buffer.subspan(static_cast<size_t>(at),
                                                          static_cast<size_t>(end - at)),
                16, formats::HexAddressRecords::kSegmentBelow1MbThenLinear);
    at = end;
  }
  writer.End();
  return writer.Text();
}

std::string FormatCsvImage(std::span<const uint8_t> buffer, uint32_t first, uint32_t last) {
  formats::CrLfWriter out;
  std::string line;
  for (uint64_t at = first, n = 1; at <= last; ++at, ++n) {
    platform::StrAppendf(line, "0x%02X,", buffer[static_cast<size_t>(at)]);
    if (n % 16 == 0) {
      out.Line(line);
      line.clear();
    }
  }
  out.Text(line);
  return out.Bytes();
}

std::string FormatElfObject(std::span<const uint8_t> buffer, uint32_t first, uint32_t last) {
  // A fixed layout: header, five section headers, the section names, a
  // symbol table with the null symbol only, its empty strings, the data.
  constexpr uint32_t kShOff = 52, kNamesOff = 252, kSymOff = 332, kStrOff = 348, kDataOff = 364;
  const uint32_t size = last - first + 1;
  std::string f;
  f.reserve(kDataOff + size);
  f.append(reinterpret_cast<const char*>(formats::kElfMagic), 4);
  f.push_back(formats::ELFCLASS32);
  f.push_back(formats::ELFDATA2LSB);
  f.push_back(formats::EV_CURRENT);
  f.append(9, '\0');
  PutLe(f, formats::ET_REL, 2);
  PutLe(f, formats::EM_QENTRA, 2);
  PutLe(f, 1, 4);        // e_version
  PutLe(f, 0, 4);        // e_entry
  PutLe(f, 0, 4);        // e_phoff
  PutLe(f, kShOff, 4);   // e_shoff
  PutLe(f, 2, 4);        // e_flags
  PutLe(f, 52, 2);       // e_ehsize
  PutLe(f, 0, 2);        // e_phentsize
  PutLe(f, 0, 2);        // e_phnum
  PutLe(f, formats::kElf32SectionHeaderSize, 2);
  PutLe(f, 5, 2);        // e_shnum
  PutLe(f, 1, 2);        // e_shstrndx
  struct Row {
    uint32_t name, type, flags, offset, size, link, info, align, entsize;
  };
  const Row rows[5] = {
      {0, formats::SHT_NULL, 0, 0, 0, 0, 0, 0, 0},
      {16, formats::SHT_STRTAB, 0, kNamesOff, 80, 0, 0, 0, 0},
      {32, formats::SHT_SYMTAB, 0, kSymOff, 16, 3, 1, 4, formats::kElf32SymbolSize},
      {48, formats::SHT_STRTAB, 0, kStrOff, 16, 0, 0, 0, 0},
      {64, formats::SHT_PROGBITS, formats::SHF_ALLOC | formats::SHF_EXECINSTR, kDataOff, size, 0,
       0, 1, 0},
  };
  for (const Row& r : rows) {
    for (uint32_t v : {r.name, r.type, r.flags, uint32_t{0}, r.offset, r.size, r.link, r.info,
                       r.align, r.entsize})
      PutLe(f, v, 4);
  }
  std::string names(80, '\0');
  for (auto [at, name] : {std::pair{16, "shstrtab"}, {32, "symtab"}, {48, "strtab"},
                          {64, ".blendor"}})
    names.replace(static_cast<size_t>(at), std::strlen(name), name);
  f += names;
  f.append(16, '\0');  // the null symbol
  f.append(16, '\0');  // symbol strings
  f.append(reinterpret_cast<const char*>(buffer.data()) + first, size);
  return f;
}

}  // namespace blendor
