// Character-ROM documents (.crd) on disk: the text form (Intel HEX records of
// the ROM range and a byte-coded trailer) and the ELF relocatable form that
// the tool chain links into a program. Reading tells them by the first byte.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "glyph/doc/glf_doc.h"

namespace glyph {

inline constexpr size_t kViewHeaderBytes = 128;
inline constexpr char kViewHeaderMagic[] = "GLFHEADER20";  // 12 bytes with its NUL
inline constexpr size_t kElfWorkBytes = size_t{2} << 20;
inline constexpr char kUnexpectedFormat[] = "Unexpected file format.";
// Lines of the text form are read whole up to this length: a record of 255
// bytes is 521 characters, and the header carries the file name.
inline constexpr size_t kMaxCrdLineChars = 4096;
inline constexpr char kChipNotInDatabase[] = "The document's chip is not in the chip database.";

// What the document's first view keeps in the file: its 128-byte header and
// the placement table (max fonts entries).
struct CrdViewState {
  CrdViewState() { ResetHeader(); }
  std::array<uint8_t, kViewHeaderBytes> header{};
  std::vector<uint16_t> placement;
  // A fresh header: the magic, everything else 0.
  void ResetHeader();
};

struct RomRange {
  int64_t start = 0, end = -1;  // inclusive; empty when end < start
};
// The range the files hold for `last_font`, cut to the image.
RomRange DocumentRomRange(const chipdb::CChipDB& chip, uint32_t last_font);

// Copies the chip's PRE_COPY ranges inside the image, as before every save.
void ApplyPreCopies(CGlfDoc& doc);

// The file bytes. `file_name` is the document's file name with extension;
// `saved_at` the local save time (null: no time). `force_text` (Shift and
// Ctrl held) writes the text form for an ELF chip.
std::string WriteCrdText(const CGlfDoc& doc, const CrdViewState& view,
                         const std::string& file_name, const std::tm* saved_at);
std::string WriteCrdElf(const CGlfDoc& doc, const CrdViewState& view);
// PRE_COPY, then the chip's form.
std::string SaveCrd(CGlfDoc& doc, const CrdViewState& view, const std::string& file_name,
                    const std::tm* saved_at, bool force_text);

// Reads either form into `doc` and `view`, then applies the font-range
// clamp and the command-line chip. False (document reset) for an
// unreadable file, which the caller reports with kUnexpectedFormat; `why`
// then holds a detail when there is one.
bool LoadCrd(CGlfDoc& doc, CrdViewState& view, std::string_view bytes, std::string* why = nullptr);
bool ReadCrdText(CGlfDoc& doc, CrdViewState& view, std::string_view rest,
                 std::string* why = nullptr);
bool ReadCrdElf(CGlfDoc& doc, CrdViewState& view, std::string_view bytes,
                std::string* why = nullptr);

// The palette block for the chip's pixel-bits mask, and its size.
std::string PaletteBlock(const CGlfDoc& doc);
size_t PaletteBlockSize(const chipdb::CChipDB& chip);

// New and Open as the framework runs them; `view` may be null (a document
// without a view reads nothing). False when a chip dialog is cancelled or
// the file cannot be read; `error` then holds the message.
bool NewGlfDocument(CGlfDoc& doc);
bool OpenGlfDocument(CGlfDoc& doc, CrdViewState* view, const std::string& path,
                     std::string* error);
// Whether Save writes: not READ_ONLY and (modified, /Q, or not /IDE).
bool SaveWrites(const CGlfDoc& doc);
bool SaveGlfDocument(CGlfDoc& doc, const CrdViewState& view, const std::string& path,
                     bool force_text, std::string* error);

}  // namespace glyph
