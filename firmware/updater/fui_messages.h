// The updater's message texts, in English and Japanese, and the sink that
// shows them (a message box in the program, a list in tests).
#pragma once

#include <functional>
#include <string>

namespace fui {

inline constexpr int kMsgConfigNotFound = 10001;  // "...\n" + path
inline constexpr int kMsgLineError = 10002;       // line number, file path
inline constexpr int kMsgNoHexInfo = 10003;       // file path
inline constexpr int kMsgHexReadError = 10004;    // HEX path
inline constexpr int kMsgHexDefinition = 10005;   // file specification
inline constexpr int kMsgConfigUnreadable = 10006;  // "...\n" + path + "\n" + what it is
inline constexpr int kStrLanguageLetter = 10200;

enum class Language { kEnglish, kJapanese };

// The string resource `id` of the language set; "" for an unknown id.
const char* MessageText(int id, Language language = Language::kEnglish);

// Receives each message once, with its id and its finished text.
using MessageSink = std::function<void(int id, const std::string& text)>;

}  // namespace fui
