/*
 * Chooses the process's ANSI code page and converts text between a code page and UTF-8 through
 * iconv. A nonzero override wins; otherwise the locale variables are read once and the answer is
 * kept in an atomic. ToUtf8 and FromUtf8 copy 7-bit text straight through for the code pages in
 * AsciiKeptBy and hand the rest to Convert, which keeps one open iconv descriptor per thread.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>

#include "platform/env.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace platform {

namespace {

// 0 means no override, so AnsiCodePage falls through to the locale.
std::atomic<int> g_override{0};
// The locale's code page, 0 until it is first asked for. The command
// executor asks several times for every line it runs, so the environment is
// read once rather than on every call.
std::atomic<int> g_locale{0};

int LocaleCodePage() {
  // The first variable that is not empty decides, even when its character set is unknown: LC_ALL=C
  // with LANG=ja_JP.UTF-8 gives 1252, not 65001.
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    auto v = GetEnv(var);
    if (v && !v->empty()) return CodePageFromLocale(*v);
  }
  return 1252;
}

// Opening a conversion reads the system's tables each time: the last one a
// thread used is kept open (windows convert every line they show).
class CachedConverter {
 public:
  ~CachedConverter() { Close(); }
  iconv_t Get(const std::string& from, const std::string& to) {
    if (m_cd != kNone && from == m_from && to == m_to) {
      ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
      return m_cd;
    }
    // Close leaves m_cd at kNone, so when the open below fails the old names cannot match a dead
    // descriptor on the next call.
    Close();
    m_cd = ::iconv_open(to.c_str(), from.c_str());
    if (m_cd != kNone) {
      m_from = from;
      m_to = to;
    }
    return m_cd;
  }

 private:
  // iconv_open reports failure as -1, not null, so the same value serves as "nothing open".
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  void Close() {
    if (m_cd != kNone) ::iconv_close(m_cd);
    m_cd = kNone;
  }
  iconv_t m_cd = kNone;
  std::string m_from, m_to;
};

bool Convert(std::string_view text, const std::string& from, const std::string& to,
             std::string& out, std::string* error) {
  out.clear();
  // A descriptor carries conversion state between calls, so threads cannot share one.
  thread_local CachedConverter converter;
  iconv_t cd = converter.Get(from, to);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (error) *error = StrPrintf("no conversion from %s to %s", from.c_str(), to.c_str());
    return false;
  }
  std::string buf(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* outp = buf.data();
  size_t out_left = buf.size();
  bool ok = true;
  while (in_left > 0) {
    size_t r = ::iconv(cd, &in, &in_left, &outp, &out_left);
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) {
      // iconv has moved `in` and `outp` past what it converted, so the loop resumes there. The
      // resize may move the buffer, hence `outp` is rebuilt from its offset: with 54 of 56 bytes
      // used, the new size is 112 and 58 are left.
      size_t used = buf.size() - out_left;
      buf.resize(buf.size() * 2);
      outp = buf.data() + used;
      out_left = buf.size() - used;
      continue;
    }
    if (error) {
      *error = StrPrintf("%s at byte %zu of the text", errno == EILSEQ ? "invalid character" : "incomplete character",
                         text.size() - in_left);
    }
    ok = false;
    break;
  }
  // A null input makes iconv write any closing sequence a stateful encoding needs, so this comes
  // before the unused tail is cut off.
  if (ok && ::iconv(cd, nullptr, nullptr, &outp, &out_left) == static_cast<size_t>(-1)) ok = false;
  if (!ok) return false;
  buf.resize(buf.size() - out_left);
  out = std::move(buf);
  return true;
}

// The code pages this system knows all keep the 7-bit characters as they
// are: a text of those alone converts to itself.
bool AsciiKeptBy(int code_page) {
  switch (code_page) {
    case 932: case 936: case 949: case 950: case 1252: case 65001: return true;
    default: return false;
  }
}

bool AllAscii(std::string_view text) {
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass this test without the
    // cast.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

// "ko_KR.EUC-KR@x" is lowered, cut to "euc-kr" and stripped to "euckr", giving 949. Without a dot
// the whole text is taken as the character set, so "UTF-8" works too, while "en_US" becomes "enus"
// and falls to 1252.
int CodePageFromLocale(std::string_view locale) {
  std::string l = ToLowerAscii(locale);
  size_t dot = l.find('.');
  std::string cs = dot == std::string::npos ? l : l.substr(dot + 1);
  size_t at = cs.find('@');
  if (at != std::string::npos) cs.resize(at);
  std::erase(cs, '-');
  std::erase(cs, '_');
  if (cs == "utf8") return 65001;
  if (cs == "sjis" || cs == "shiftjis" || cs == "cp932") return 932;
  if (cs == "euckr" || cs == "cp949") return 949;
  if (cs == "big5" || cs == "cp950") return 950;
  if (cs == "gbk" || cs == "gb2312" || cs == "cp936") return 936;
  return 1252;
}

int AnsiCodePage() {
  if (int cp = g_override.load(std::memory_order_relaxed); cp != 0) return cp;
  int cp = g_locale.load(std::memory_order_relaxed);
  // Threads that find 0 together each read the environment; that costs time only, so no lock is
  // taken.
  if (cp == 0) {
    cp = LocaleCodePage();
    g_locale.store(cp, std::memory_order_relaxed);
  }
  return cp;
}

void SetAnsiCodePage(int code_page) {
  if (code_page == 0) g_locale.store(0);  // the locale is read again
  g_override.store(code_page);
}

std::string IconvName(int code_page) {
  switch (code_page) {
    case 932: return "CP932";
    case 936: return "GBK";
    case 949: return "EUC-KR";
    case 950: return "BIG5";
    case 65001: return "UTF-8";
    default: return StrPrintf("CP%d", code_page);
  }
}

bool IsDbcsLeadByte(int code_page, unsigned char b) {
  switch (code_page) {
    // The gap from 0xA0 to 0xDF holds single-byte characters in 932: 0xB1 stands alone there but
    // leads a pair in 949.
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
  }
}

bool IsDbcsLeadByte(unsigned char b) { return IsDbcsLeadByte(AnsiCodePage(), b); }

bool ToUtf8(std::string_view text, int code_page, std::string& out, std::string* error) {
  if (AsciiKeptBy(code_page) && AllAscii(text)) {
    out.assign(text);
    return true;
  }
  return Convert(text, IconvName(code_page), "UTF-8", out, error);
}

bool FromUtf8(std::string_view text, int code_page, std::string& out, std::string* error) {
  if (AsciiKeptBy(code_page) && AllAscii(text)) {
    out.assign(text);
    return true;
  }
  return Convert(text, "UTF-8", IconvName(code_page), out, error);
}

bool LocaleIsJapanese() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string value = GetEnvOr(name);
    // Only the first variable that is set counts, and only its first two letters, compared with
    // case.
    if (!value.empty()) return value.rfind("ja", 0) == 0;
  }
  return false;
}

}  // namespace platform
