// The editor's faces: "Courier New" for font names, and the print face of
// the language in use, each the nearest installed face.
#pragma once

#include <wx/font.h>
#include <wx/fontenum.h>

#include <span>

#include "gui/string_tables.h"

namespace glyph {

// The faces asked for, nearest first. Liberation Mono has Courier New's
// metrics. The Japanese print face is a Japanese fixed-pitch face whose
// half-width cell matches Courier New's; the Japanese fixed-pitch faces of
// the distribution are tried in turn, and where none is installed the
// English faces follow, so the Latin text keeps its widths and kana and
// kanji come from whatever face the font configuration substitutes.
inline std::span<const char* const> FaceCandidates(gui::Language language) {
  static const char* const kEnglish[] = {"Courier New", "Liberation Mono"};
  static const char* const kJapanese[] = {"IPAGothic",   "Noto Sans Mono CJK JP", "VL Gothic",
                                          "TakaoGothic", "Courier New",           "Liberation Mono"};
  if (language == gui::Language::kJapanese) return kJapanese;
  return kEnglish;
}

// The first installed face of the list; empty when none is, and the font
// then takes the system's fixed-pitch family.
inline wxString NearestFace(gui::Language language) {
  for (const char* face : FaceCandidates(language)) {
    if (wxFontEnumerator::IsValidFacename(face)) return face;
  }
  return {};
}

inline wxFont FaceFont(wxFontInfo info, const wxString& face) {
  info.Family(wxFONTFAMILY_TELETYPE);
  if (!face.empty()) info.FaceName(face);
  return wxFont(info);
}

// Font names in the view are drawn in the English face in either language.
inline wxFont GlfFace(wxFontInfo info) {
  static const wxString face = NearestFace(gui::Language::kEnglish);
  return FaceFont(info, face);
}

// The print face of the language shown.
inline wxFont GlfPrintFace(wxFontInfo info) {
  return FaceFont(info, NearestFace(gui::CurrentLanguage()));
}

}  // namespace glyph
