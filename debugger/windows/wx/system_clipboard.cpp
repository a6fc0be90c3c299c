#include "debugger/windows/wx/system_clipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <string_view>

#include "gui/menu_builder.h"

namespace dbgwin_wx {

bool SystemClipboard::SetText(const std::string& utf8) {
  wxClipboardLocker lock;
  if (!lock) return false;
  // The text stays on the clipboard after the program ends where the
  // desktop keeps clipboards.
  const bool ok = wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(utf8.data(), utf8.size())));
  wxTheClipboard->Flush();
  return ok;
}

bool SystemClipboard::GetText(std::string& utf8) {
  wxClipboardLocker lock;
  if (!lock) return false;
  // The text's own bytes where the clipboard offers them: the toolkit's text
  // object drops a text that is not valid UTF-8 whole. Bytes that are not
  // UTF-8 are read in the user's code page, or one character each, so a
  // command never loses a byte (that would join its tokens).
  for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8"}) {
    const wxDataFormat format(target);
    if (!wxTheClipboard->IsSupported(format)) continue;
    wxCustomDataObject raw(format);
    if (!wxTheClipboard->GetData(raw)) continue;
    std::string_view bytes(static_cast<const char*>(raw.GetData()), raw.GetSize());
    while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
    utf8 = gui::ToWx(bytes).utf8_string();
    return true;
  }
  if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) return false;
  wxTextDataObject data;
  if (!wxTheClipboard->GetData(data)) return false;
  utf8 = data.GetText().utf8_string();
  return true;
}

}  // namespace dbgwin_wx
