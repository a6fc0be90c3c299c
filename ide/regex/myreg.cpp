// The MYREG handles over the Oniguruma library.
#include "ide/regex/myreg.h"

#include <oniguruma.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "platform/codepage.h"

struct MYREG {
  char tag[8];  // "MYREG" while live, "?" once freed
  MYREG* previous;
  MYREG* next;
  OnigRegex pattern;
  OnigRegion region;
  int32_t default_group;
};

namespace {

constexpr char kLiveTag[] = "MYREG";

MYREG* g_head = nullptr;
OnigEncoding g_encoding = ONIG_ENCODING_ASCII;
const char* g_encoding_name = "US-ASCII";
bool g_library_started = false;

struct CodePageEncoding {
  int code_page;
  OnigEncoding encoding;
  const char* name;
};

// Code pages with an encoding of their own; every other one keeps US-ASCII.
// The Korean and Traditional Chinese pages get their own double-byte
// encodings, so that a trail byte is never matched as a character of its own.
const CodePageEncoding kCodePageEncodings[] = {
    {932, ONIG_ENCODING_SJIS, "Shift_JIS"},
    {936, ONIG_ENCODING_GB18030, "GB18030"},
    {949, ONIG_ENCODING_EUC_KR, "EUC-KR"},
    {950, ONIG_ENCODING_BIG5, "BIG5"},
};

void StartLibrary() {
  if (!g_library_started) {
    OnigEncoding encodings[] = {g_encoding};
    onig_initialize(encodings, 1);
    g_library_started = true;
  } else {
    onig_initialize_encoding(g_encoding);
  }
}

// Only handles on the live list are used, so a freed block is never read.
bool IsLive(const MYREG* handle) {
  if (handle == nullptr) return false;
  for (const MYREG* h = g_head; h != nullptr; h = h->next)
    if (h == handle) return std::memcmp(h->tag, kLiveTag, sizeof kLiveTag) == 0;
  return false;
}

// The match of `group`, or false; `begin`/`end` are -1 for a group that
// took no part in the match.
bool FindGroup(int group, MYREG* handle, const char* text, size_t length, int& begin, int& end) {
  if (!IsLive(handle) || text == nullptr) return false;
  if (group < 0) group = handle->default_group;
  const auto* start = reinterpret_cast<const OnigUChar*>(text);
  const OnigUChar* stop = start + length;
  if (onig_search(handle->pattern, start, stop, start, stop, &handle->region, ONIG_OPTION_NONE) < 0)
    return false;
  if (group >= handle->region.num_regs) return false;
  begin = handle->region.beg[group];
  end = handle->region.end[group];
  return true;
}

// Picks the encoding at start and frees what is left at exit.
struct Lifetime {
  Lifetime() { MyRegInit(); }
  ~Lifetime() { MyRegCleanup(); }
} g_lifetime;

}  // namespace

void MyRegInit() {
  g_encoding = ONIG_ENCODING_ASCII;
  g_encoding_name = "US-ASCII";
  int code_page = platform::AnsiCodePage();
  for (const auto& row : kCodePageEncodings) {
    if (row.code_page == code_page) {
      g_encoding = row.encoding;
      g_encoding_name = row.name;
    }
  }
  StartLibrary();
}

const char* MyRegEncodingName() { return g_encoding_name; }

MYREG* MyRegCompile(const char* pattern, bool ignore_case) {
  if (pattern == nullptr) return nullptr;
  if (!g_library_started) StartLibrary();
  auto* handle = new (std::nothrow) MYREG{};
  if (handle == nullptr) return nullptr;
  const auto* begin = reinterpret_cast<const OnigUChar*>(pattern);
  OnigErrorInfo info{};
  int r = onig_new(&handle->pattern, begin, begin + std::strlen(pattern),
                   ignore_case ? ONIG_OPTION_IGNORECASE : ONIG_OPTION_NONE, g_encoding,
                   ONIG_SYNTAX_DEFAULT, &info);
  if (r != ONIG_NORMAL) {
    delete handle;
    return nullptr;
  }
  onig_region_init(&handle->region);
  std::memcpy(handle->tag, kLiveTag, sizeof kLiveTag);
  handle->default_group = 0;
  handle->previous = nullptr;
  handle->next = g_head;
  if (g_head != nullptr) g_head->previous = handle;
  g_head = handle;
  return handle;
}

bool MyRegSearch(int group, MYREG* handle, const char* text, char* buffer, int size) {
  if (text == nullptr) return false;
  size_t length = std::strlen(text);
  int begin = -1, end = -1;
  if (!FindGroup(group, handle, text, length, begin, end)) return false;
  if (buffer == nullptr) return true;
  if (size < 0) size = static_cast<int>(length) + 10;
  if (size == 0) return true;  // no room even for the terminator
  size_t count = begin < 0 ? 0 : static_cast<size_t>(end - begin);
  if (count > static_cast<size_t>(size - 1)) count = static_cast<size_t>(size - 1);
  if (count > 0) std::memcpy(buffer, text + begin, count);
  buffer[count] = '\0';
  return true;
}

bool MyRegSearch(int group, MYREG* handle, std::string_view text, std::string* out) {
  int begin = -1, end = -1;
  if (!FindGroup(group, handle, text.data() ? text.data() : "", text.size(), begin, end))
    return false;
  if (out != nullptr) {
    if (begin < 0)
      out->clear();
    else
      out->assign(text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
  }
  return true;
}

bool MyRegFind(MYREG* handle, std::string_view text, size_t* begin, size_t* end) {
  int b = -1, e = -1;
  if (!FindGroup(0, handle, text.data() ? text.data() : "", text.size(), b, e) || b < 0)
    return false;
  if (begin != nullptr) *begin = static_cast<size_t>(b);
  if (end != nullptr) *end = static_cast<size_t>(e);
  return true;
}

bool MyRegFree(MYREG* handle) {
  if (!IsLive(handle)) return false;
  onig_region_free(&handle->region, 0);
  onig_free(handle->pattern);
  if (handle->previous != nullptr)
    handle->previous->next = handle->next;
  else
    g_head = handle->next;
  if (handle->next != nullptr) handle->next->previous = handle->previous;
  std::memcpy(handle->tag, "?", 2);
  delete handle;
  return true;
}

void MyRegCleanup() {
  while (g_head != nullptr) MyRegFree(g_head);
  if (g_library_started) {
    onig_end();
    g_library_started = false;
  }
}
