// What the two metafile readers share beside the drawing state: refusing
// a file with the reason, the picture's size from its header, signed
// little-endian values and points, and ANSI text; and the two readers
// ReadMetafile chooses between. Internal to the metafile reader: only its
// own files include it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/cursor.h"
#include "panel/doc/metafile.h"
#include "panel/doc/metafile_player.h"

namespace segmo::metafile_internal {

inline constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"

// False, with `why` in `error` when the caller asks for it.
bool Refuse(std::string* error, const std::string& why);
// The picture's size in pixels at `dpi` from its header's size in
// `units_per_inch`; false when empty or beyond the limits.
bool SizeFromHeader(double w, double h, int dpi, double units_per_inch, Metafile& out,
                    std::string* error);

inline int32_t I32(formats::ByteCursor& c) { return static_cast<int32_t>(c.U32le()); }
inline int16_t I16(formats::ByteCursor& c) { return static_cast<int16_t>(c.U16le()); }

// Points of 32 or 16 bits each.
Figure ReadPoints(formats::ByteCursor& c, uint64_t count, bool small);
// Text of the ANSI code page up to its first NUL, as UTF-8 (each byte taken
// as Latin-1 when the code page does not convert).
std::string Latin1Text(std::span<const uint8_t> bytes);

// The records of an enhanced metafile, and of a placeable Windows metafile,
// played onto `out` at `dpi` pixels per inch; false with `error` for a file
// that is damaged or beyond the limits.
bool PlayEnhanced(std::span<const uint8_t> bytes, int dpi, Metafile& out, std::string* error);
bool PlayPlaceable(std::span<const uint8_t> bytes, int dpi, Metafile& out, std::string* error);

}  // namespace segmo::metafile_internal
