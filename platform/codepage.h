// The system's ANSI code page. It is a setting derived from the locale
// (UTF-8 -> 65001) that a program may override; double-byte lead-byte tests
// follow it, and text is converted to UTF-8 only at the GUI, clipboard and
// IPC boundaries.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The locale is read at the first call and kept.
int AnsiCodePage();
// 0 returns to the locale's code page, read from the environment again.
void SetAnsiCodePage(int code_page);
// The code page of a locale's character set name ("UTF-8", "eucJP", ...).
int CodePageFromLocale(std::string_view locale);

// iconv's name for a code page: 932 "CP932", 949 "EUC-KR", 950 "BIG5",
// 936 "GBK", 65001 "UTF-8", others "CP<n>".
std::string IconvName(int code_page);

// Win32's IsDBCSLeadByteEx for the double-byte code pages 932, 936, 949, 950.
bool IsDbcsLeadByte(int code_page, unsigned char byte);
bool IsDbcsLeadByte(unsigned char byte);  // with AnsiCodePage()

// Conversions. False with `error` set when the text is not valid in the
// source code page or cannot be represented in the target one.
bool ToUtf8(std::string_view text, int code_page, std::string& out, std::string* error = nullptr);
bool FromUtf8(std::string_view text, int code_page, std::string& out, std::string* error = nullptr);

// The user-interface language of the string tables: Japanese when the locale
// (LC_ALL, LC_MESSAGES, LANG, the first one set) asks for it, else English.
bool LocaleIsJapanese();

}  // namespace platform
