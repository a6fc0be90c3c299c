#include "debugger/windows/wx/system_clipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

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
  if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) return false;
  wxTextDataObject data;
  if (!wxTheClipboard->GetData(data)) return false;
  utf8 = data.GetText().utf8_string();
  return true;
}

}  // namespace dbgwin_wx
