/*
 * Hands one image to the entry tree and then to the unwinder, folds their two results into one
 * flag and one error text, and empties both on request.
 */
#include "debugger/program/dwarf/dwarf_info.h"

#include "debugger/program/dwarf/pd_frm.h"
#include "debugger/program/dwarf/pd_var.h"

bool LoadDwarfInfo(std::span<const uint8_t> image, std::string* error) {
  const uint32_t size = static_cast<uint32_t>(image.size());
  std::string text;
  bool ok = true;
  if (!ThePdVar().Load(image.data(), size, &text)) {
    ok = false;
    if (error) *error = text;
  }
  if (!ThePdFrm().Load(image.data(), size, &text)) {
    ok = false;
    if (error) *error = text;
  }
  return ok;
}

void ClearDwarfInfo() {
  ThePdVar().Reset();
  ThePdFrm().Clear();
}
