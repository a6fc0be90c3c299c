/*
 * Converts text between the ANSI code page and UTF-8 and matches the application's clipboard item
 * against the system clipboard. Each conversion first tries the whole string and goes character by
 * character only if that fails. Intake compares after conversion, because the item holds its text
 * in ANSI form.
 */
#include "debugger/windows/clipboard.h"

#include "debugger/command/command_text.h"
#include "platform/codepage.h"

namespace dbgwin {
namespace {

// An invalid lead byte, or a character cut off by the end of the string, counts as one byte, so
// the caller's loop always advances.
size_t Utf8Length(const std::string& s, size_t pos) {
  const unsigned char c = static_cast<unsigned char>(s[pos]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  return pos + n <= s.size() ? n : 1;
}

}  // namespace

std::string AnsiToUtf8(const std::string& ansi) {
  const int cp = platform::AnsiCodePage();
  std::string out;
  if (platform::ToUtf8(ansi, cp, out)) return out;
  out.clear();
  for (size_t i = 0; i < ansi.size();) {
    const size_t n = CommandCharLength(ansi, i, cp);
    std::string piece;
    out += platform::ToUtf8(std::string_view(ansi).substr(i, n), cp, piece) ? piece : "?";
    i += n;
  }
  return out;
}

std::string Utf8ToAnsi(const std::string& utf8) {
  const int cp = platform::AnsiCodePage();
  std::string out;
  if (platform::FromUtf8(utf8, cp, out)) return out;
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    const size_t n = Utf8Length(utf8, i);
    std::string piece;
    out += platform::FromUtf8(std::string_view(utf8).substr(i, n), cp, piece) ? piece : "?";
    i += n;
  }
  return out;
}

void ClipboardBridge::CopyDropDataToClipboard(const CDropData& item) {
  item.CopyTo(m_item);
  m_item.DeriveFormats();
  if (m_item.Has(DDF_TEXT)) PutText(m_item.m_text);
}

bool ClipboardBridge::PutText(const std::string& ansi) { return m_system.SetText(AnsiToUtf8(ansi)); }

void ClipboardBridge::Intake() {
  std::string utf8;
  if (!m_system.GetText(utf8)) return;
  if (utf8.size() > kMaxIntake) {
    // Steps back over UTF-8 trail bytes (10xxxxxx) until the cut lies at the start of a character,
    // so that none is split.
    size_t cut = kMaxIntake;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
    utf8.resize(cut);
  }
  std::string text = Utf8ToAnsi(utf8);
  if (m_item.Has(DDF_TEXT) && text == m_item.m_text) return;
  m_item = CDropData::FromText(text);
  m_item.DeriveFormats();
}

}  // namespace dbgwin
