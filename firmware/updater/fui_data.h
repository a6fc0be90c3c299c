// The update configuration (.fui): title, mode, instruction, flags, helper
// programs and the firmware entries, loaded once when the updater starts.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/updater/fui_firm.h"
#include "firmware/updater/fui_messages.h"

class CFuiData {
 public:
  enum Mode { kManual = 0, kAuto = 1, kAll = 2 };
  // The most entries, and the most firmware specifications (each with an
  // image of its own), a configuration may have.
  static constexpr size_t kMaxEntries = 4096;
  static constexpr size_t kMaxImages = 32;

  // Where the file comes from: the command-line argument when there is one,
  // else the program's own path (folder and base name).
  struct Source {
    std::optional<std::string> argument;
    std::string program_path;
    fui::Language language = fui::Language::kEnglish;
    fui::MessageSink sink;  // messages shown while loading; may be empty
  };

  CFuiData() = default;
  explicit CFuiData(Source source) : source_(std::move(source)) {}

  std::string title = "Program Title is not Defined";
  int mode = kManual;
  std::string instruction;
  bool auto_exit = false;
  bool reset_at_exit = false;
  bool reset_after_update = false;
  bool reload_hex = false;
  bool replace_running = false;
  std::vector<std::string> helper_names;
  std::vector<std::string> helper_paths;  // absolute, parallel to helper_names
  std::vector<std::unique_ptr<CFuiFirm>> entries;

  // Locates the file, makes its folder the current folder, reads it and
  // loads the HEX data of every entry. True when all of it was read.
  bool Load();
  // The file Load reads (after the language fallback).
  std::string ConfigPath() const;
  // Reads configuration text; `path` names it in messages. HEX data is not
  // loaded.
  bool ParseText(std::string_view text, const std::string& path);
  // One line's tokens; false when the line is not a valid form.
  // `written` holds the same tokens as written (bare words in their own
  // case), for the file paths; without it the tokens serve.
  bool ParseLine(const std::vector<std::string>& tokens, const std::vector<std::string>* written = nullptr);

  // The first entry that serves a device of this name, firmware id and key.
  CFuiFirm* FindEntry(std::string_view device_name, std::string_view firmware_id,
                      uint32_t key) const;

  fui::Language language() const { return source_.language; }

 private:
  void Report(int id, const std::string& text) const;


  Source source_;
  std::set<std::string> specifications_;  // the entries' firmware specifications
};
