/*
 * Passes over attribute values by form so that a reader can reach the next one without decoding
 * them. ResolveDwarfForm first replaces an indirect form with the real one, then SkipDwarfValue
 * moves the cursor by a fixed, passed-in or stored size.
 */
#include "formats/dwarf_forms.h"

#include "formats/dwarf_codes.h"
#include "formats/leb128.h"

namespace formats {

uint64_t ResolveDwarfForm(ByteCursor& cur, uint64_t form) {
  while (form == DW_FORM_indirect && cur.Ok()) form = ReadUleb128(cur);
  return form;
}

bool SkipDwarfValue(ByteCursor& cur, uint64_t form, uint8_t address_size, uint8_t ref_addr_size) {
  form = ResolveDwarfForm(cur, form);
  if (!cur.Ok()) return false;
  switch (form) {
    case DW_FORM_addr:
      cur.Skip(address_size);
      break;
    case DW_FORM_ref_addr:
      cur.Skip(ref_addr_size);
      break;
    case DW_FORM_block1:
      cur.Skip(cur.U8());
      break;
    case DW_FORM_block2:
      cur.Skip(cur.U16le());
      break;
    case DW_FORM_block4:
      cur.Skip(cur.U32le());
      break;
    case DW_FORM_block: {
      const uint64_t length = ReadUleb128(cur);
      // Compared while still 64 bits wide, as narrowing to size_t first could drop high bits on a
      // 32-bit host.
      if (length > cur.Remaining()) return false;
      cur.Skip(static_cast<size_t>(length));
      break;
    }
    case DW_FORM_data1:
    case DW_FORM_flag:
    case DW_FORM_ref1:
      cur.Skip(1);
      break;
    case DW_FORM_data2:
    case DW_FORM_ref2:
      cur.Skip(2);
      break;
    case DW_FORM_data4:
    case DW_FORM_strp:
    case DW_FORM_ref4:
      cur.Skip(4);
      break;
    case DW_FORM_data8:
    case DW_FORM_ref8:
      cur.Skip(8);
      break;
    case DW_FORM_sdata:
      ReadSleb128(cur);
      break;
    case DW_FORM_udata:
    case DW_FORM_ref_udata:
      ReadUleb128(cur);
      break;
    case DW_FORM_string:
      cur.CString(cur.Remaining());
      break;
    default:
      // The cursor is not failed here, so callers must go by the return value rather than Ok().
      return false;
  }
  return cur.Ok();
}

}  // namespace formats
