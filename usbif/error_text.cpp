/*
 * Maps an error code to the text shown for it. ErrorText divides the code by 10 to get a string
 * number, has ErrorString search the table in the language of the locale, converts Japanese text
 * to the ANSI code page and appends the full code. The units digit does not affect the string, so
 * it can carry detail such as an adapter status.
 */
#include "usbif/error_text.h"

#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/strformat.h"

namespace usbif {

namespace {

struct ErrorStringRow {
  // Code divided by 10: codes 10110 to 10119 all share row 1011.
  int number;
  const char* english;
  const char* japanese;  // UTF-8 here, converted when given out
  bool second_generation_only;
};

const ErrorStringRow kErrorStrings[] = {
    {0, "Success", "正常終了", false},
    {1000, "Communication error with I/F-card.", "I/Fカードとの通信でエラーが発生しました。",
     false},
    {1010, "There is no I/F-card.", "I/Fカードが接続されていません。", false},
    {1011, "I/F-card is used by another program.", "I/Fカードが他のプログラムで使用中です。",
     false},
    {1012, "The device driver for I/F-card is old.",
     "古いバージョンのI/Fカード用デバイスドライバが\rインストールされています。", false},
    {1013, "Fail to initialize I/F-card", "I/Fカードの初期化処理でエラーが起きました。", false},
    {1020, "Fail to close I/F card.", "I/Fカードの終了処理でエラーが起きました。", false},
    {1021, "Fail to close device driver.", "終了処理でエラーが起きました。", false},
    {1031, "Fail to initialize I/F-card.", "I/Fカードの初期化処理でエラーが起きました。", false},
    {1041, "Fail to initialize I/F-card.", "I/Fカードの初期化処理でエラーが起きました。", false},
    {1051, "Fail to initialize target chip.",
     "ターゲットデバイスの初期化処理でエラーが起きました。", false},
    {1130, "There is no the configuration file for I/F-card.",
     "I/Fカード構成ファイルが見つかりません。", false},
    {1131, "Illegal configuration file for I/F-card.", "I/Fカード構成ファイルに異常があります。",
     false},
    {1132, "The firmware in I/F-card is invalid.\rPlease update the firmware.",
     "無効なバージョンのファームウェアのI/"
     "Fカードが接続されています\rファームウェアを更新して下さい。",
     false},
    {1133, "Fail to update the firmware in I/F-card.",
     "I/Fカードのファームウェアの更新に失敗しました。", false},
    {1134, "Fail to configure I/F-card.", "I/Fカードのハードウェアの構成に失敗しました。", false},
    {1999, "Unsupported function was requested.", "サポートされていない機能をリクエストしました。",
     true},
};

// The longest string text handed out; the code line follows it.
constexpr size_t kMaxStringText = 999;

}  // namespace

const char* ErrorString(Generation generation, int string_number, bool japanese) {
  for (const ErrorStringRow& row : kErrorStrings) {
    if (row.number != string_number) continue;
    // The first generation gets nullptr here, so ErrorText falls back to Unknown Error for 19990.
    if (row.second_generation_only && generation != Generation::kSecond) return nullptr;
    return japanese ? row.japanese : row.english;
  }
  return nullptr;
}

std::string ErrorText(Generation generation, int code) {
  const bool japanese = platform::LocaleIsJapanese();
  const char* found = ErrorString(generation, code / 10, japanese);
  std::string text = found ? found : "Unknown Error";
  if (found && japanese) {
    std::string converted;
    // A failed conversion leaves text in UTF-8, which is why the result goes to a separate string
    // first.
    if (platform::FromUtf8(text, platform::AnsiCodePage(), converted)) text = converted;
  }
  // Trimming comes before the code line is appended, so the code is never cut off. That line adds
  // at most 35 bytes, giving 999 + 35 + 1 for the terminator = 1035, within the 1040 that callers
  // provide.
  if (text.size() > kMaxStringText) text.resize(kMaxStringText);
  platform::StrAppendf(text, "\r      ( Error Code : %d )", code);
  return text;
}

}  // namespace usbif
