/*
 * Tells from the leading bytes which kind of metafile is at hand and passes it to the matching
 * player. ReadMetafile asks SniffMetafile first, and whenever it returns false the output is left
 * empty.
 */
#include "panel/doc/metafile.h"

#include "formats/cursor.h"
#include "panel/doc/metafile_read.h"

namespace segmo {

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

}  // namespace

using metafile_internal::kEmfSignature;
using metafile_internal::PlayEnhanced;
using metafile_internal::PlayPlaceable;
using metafile_internal::Refuse;

MetafileKind SniffMetafile(std::span<const uint8_t> bytes) {
  formats::ByteCursor c(bytes);
  const uint32_t first = c.U32le();
  if (!c.Ok()) return MetafileKind::kNone;
  if (first == kPlaceableKey) return MetafileKind::kPlaceable;
  // The signature follows the type, the size and two rectangles, 8 + 32 = 40 bytes. A leading 1
  // alone would be too weak a sign.
  c.Seek(40);
  if (first == 1 && c.U32le() == kEmfSignature && c.Ok()) return MetafileKind::kEnhanced;
  // A Windows metafile's own header: in memory or on disk, nine words long.
  if ((first == 0x00090001 || first == 0x00090002)) return MetafileKind::kPlain;
  return MetafileKind::kNone;
}

bool ReadMetafile(std::span<const uint8_t> bytes, int dpi, Metafile& out, std::string* error) {
  // Cleared before any check, so that an early refusal cannot leave a previous picture in place.
  out = Metafile{};
  if (dpi <= 0 || dpi > 4800) return Refuse(error, "no screen resolution");
  bool ok = false;
  switch (SniffMetafile(bytes)) {
    case MetafileKind::kEnhanced: ok = PlayEnhanced(bytes, dpi, out, error); break;
    case MetafileKind::kPlaceable: ok = PlayPlaceable(bytes, dpi, out, error); break;
    case MetafileKind::kPlain:
      return Refuse(error, "the Windows metafile has no placeable header, so its size is unknown");
    case MetafileKind::kNone: return Refuse(error, "not a metafile");
  }
  // A player may have added shapes before it met the damage, and these must not be drawn.
  if (!ok) out = Metafile{};
  return ok;
}

}  // namespace segmo
