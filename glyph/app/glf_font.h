// The editor's face for font names and print-outs: "Courier New" where it
// is installed, else the system's fixed-pitch face.
#pragma once

#include <wx/font.h>
#include <wx/fontenum.h>

namespace glyph {

inline wxFont GlfFace(wxFontInfo info) {
  info.Family(wxFONTFAMILY_TELETYPE);
  static const bool has_face = wxFontEnumerator::IsValidFacename("Courier New");
  if (has_face) info.FaceName("Courier New");
  return wxFont(info);
}

}  // namespace glyph
