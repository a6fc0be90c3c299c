/*
 * Turns the configuration file into settings and firmware entries, then fills the entries' images.
 * Load finds the path, moves to the file's folder and passes the text to ParseText, which cuts it
 * into lines and hands the tokens of each to ParseLine. Only after the whole text is accepted is
 * HEX data read, one image per distinct file specification. The first failure ends the load with a
 * message to the sink, and what was parsed before it stays in the object. FindEntry later matches
 * a device against the entries in file order.
 */
#include "firmware/updater/fui_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "firmware/updater/str_split.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "platform/write_failure.h"

namespace {

constexpr size_t kMaxLine = 4095;
// The same length as the firmware id field in the device's information block, bytes 39-54.
constexpr size_t kFirmwareIdChars = 16;

// Ties a one-word line to the member it switches on, so a further flag needs only a member and a
// row in the table.
struct FlagRow {
  const char* keyword;
  bool CFuiData::*flag;
};

constexpr FlagRow kFlags[] = {
    {"AUTOEXIT", &CFuiData::auto_exit},
    {"RESETATEXIT", &CFuiData::reset_at_exit},
    {"RESETAFTERUPDATE", &CFuiData::reset_after_update},
    {"RELOADHEX", &CFuiData::reload_hex},
    {"REPLACERUNNINGRVT", &CFuiData::replace_running},
};

struct ModeRow {
  const char* word;
  int mode;
};

constexpr ModeRow kModes[] = {
    {"MANUAL", CFuiData::kManual}, {"AUTO", CFuiData::kAuto}, {"ALL", CFuiData::kAll}};

}  // namespace

// Without a sink the text is dropped, and the caller's false result is the only sign of the
// failure.
void CFuiData::Report(int id, const std::string& text) const {
  if (source_.sink) source_.sink(id, text);
}

std::string CFuiData::ConfigPath() const {
  if (source_.argument) return platform::AbsolutePath(*source_.argument);
  platform::PathParts parts = platform::SplitPath(source_.program_path);
  std::string folder = platform::FolderOf(source_.program_path);
  std::string stem = platform::JoinPath(folder, parts.name);
  // For a program named tool, the name with the language letter between "tool" and ".fui" is
  // preferred when such a file exists. Otherwise the result is tool.fui, whether or not that
  // exists, and Load reports it if it is missing.
  std::string with_letter =
      stem + fui::MessageText(fui::kStrLanguageLetter, source_.language) + ".fui";
  if (platform::FileExists(with_letter) && !platform::IsDirectory(with_letter)) return with_letter;
  return stem + ".fui";
}

bool CFuiData::Load() {
  std::string path = ConfigPath();
  std::string folder = source_.argument ? platform::FolderOf(path)
                                        : platform::FolderOf(source_.program_path);
  // Relative names in the file (HEX data, helpers, read-outs) are taken
  // from the file's folder; the file itself is read by its absolute path.
  if (!folder.empty()) (void)chdir(folder.c_str());
  std::string text;
  std::string why;
  // The directory test comes first, so for a folder no read is tried and why stays empty; the
  // message then takes its reason from the file type found by stat.
  if (platform::IsDirectory(path) || !platform::ReadWholeFile(path, text, &why)) {
    // A file that is there but cannot be read is not called missing: what
    // it is, or why it cannot be read, follows the path.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      Report(fui::kMsgConfigNotFound,
             std::string(fui::MessageText(fui::kMsgConfigNotFound, source_.language)) + path);
    } else {
      const char* kind = S_ISDIR(st.st_mode)                          ? "it is a folder"
                         : S_ISFIFO(st.st_mode)                       ? "it is a FIFO, not a regular file"
                         : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "it is a device, not a regular file"
                         : S_ISSOCK(st.st_mode)                       ? "it is a socket, not a regular file"
                                                                      : nullptr;
      Report(fui::kMsgConfigUnreadable,
             std::string(fui::MessageText(fui::kMsgConfigUnreadable, source_.language)) + path +
                 "\n" + (kind ? std::string(kind) : platform::WriteFailureReason(why)));
    }
    return false;
  }
  if (!ParseText(text, path)) return false;
  // Each firmware file's HEX data is loaded once; entries naming the same
  // file share that image.
  std::map<std::string, const CFuiFirm*> loaded;
  // Holding plain pointers in the map is sound because entries is not changed during the loop.
  // Read-out entries stay out of the map, as their specification names a file to be written.
  for (const auto& entry : entries) {
    if (!entry->IsReadOut()) {
      if (auto it = loaded.find(entry->file_spec); it != loaded.end()) {
        entry->image.Share(it->second->image);
        continue;
      }
    }
    if (!entry->LoadHex(source_.sink, source_.language)) return false;
    if (!entry->IsReadOut()) loaded.emplace(entry->file_spec, entry.get());
  }
  return true;
}

bool CFuiData::ParseText(std::string_view text, const std::string& path) {
  size_t pos = 0;
  int line_number = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t stop = nl == std::string_view::npos ? text.size() : nl + 1;
    // The newline counts towards the limit. A line of 5000 characters is therefore parsed as two
    // pieces, 4095 and 905, and each piece advances the line number used in messages.
    if (stop - pos > kMaxLine) stop = pos + kMaxLine;
    std::string_view line = text.substr(pos, stop - pos);
    pos = stop;
    ++line_number;
    CStrSplit split(line);
    if (split.Count() == 0 || split[0].starts_with(';')) continue;
    if (!ParseLine(split.Tokens(), &split.Written())) {
      Report(fui::kMsgLineError,
             platform::StrPrintf(fui::MessageText(fui::kMsgLineError, source_.language),
                                 line_number, path.c_str()));
      return false;
    }
  }
  // A text with nothing but settings is refused: at least one UPDATE or LATEST line is needed.
  if (entries.empty()) {
    Report(fui::kMsgNoHexInfo,
           platform::StrPrintf(fui::MessageText(fui::kMsgNoHexInfo, source_.language),
                               path.c_str()));
    return false;
  }
  return true;
}

// Needs at least one token, which ParseText ensures by skipping empty lines. The number of tokens
// is part of each form, so a known keyword with the wrong count also ends in false.
bool CFuiData::ParseLine(const std::vector<std::string>& tokens, const std::vector<std::string>* written) {
  const size_t n = tokens.size();
  // Paths keep their case: the file system tells the cases apart.
  const std::vector<std::string>& as_written = written && written->size() == n ? *written : tokens;
  const std::string& word = tokens[0];
  if (n == 2 && word == "TITLE") {
    title = tokens[1];
    return true;
  }
  if (n == 2 && word == "MODE") {
    for (const ModeRow& row : kModes) {
      if (tokens[1] == row.word) {
        mode = row.mode;
        return true;
      }
    }
    return false;
  }
  if (n == 2 && word == "INSTRUCTION") {
    // Repeated lines are joined with nothing in between, unlike TITLE and MODE, where the last
    // line wins.
    instruction += tokens[1];
    return true;
  }
  // Accepted without any effect, so that a configuration containing it still loads.
  if (n == 1 && word == "INSTALL_DRIVER") return true;
  if (n == 1) {
    for (const FlagRow& row : kFlags) {
      if (word == row.keyword) {
        this->*row.flag = true;
        return true;
      }
    }
    return false;
  }
  if (n == 3 && word == "HELPER") {
    helper_names.push_back(tokens[1]);
    // The path is resolved against the folder current at this moment, which is why Load changes
    // folder before it parses.
    helper_paths.push_back(platform::AbsolutePath(as_written[2]));
    return true;
  }
  // Both forms start with keyword, device name, firmware id, hexadecimal key, display text and
  // file. UPDATE needs at least one address range after these six, while LATEST may go without.
  // Either way tokens[5] exists below.
  bool update = word == "UPDATE" && n >= 7;
  bool latest = word == "LATEST" && n >= 6;
  if (!update && !latest) return false;
  // Bounded: every entry past the limit, and every further firmware file
  // (2 MB of image each), is an error of its line.
  const bool firmware = tokens[5].find("%d") == std::string::npos;
  if (entries.size() >= kMaxEntries) return false;
  if (firmware && !specifications_.count(tokens[5]) && specifications_.size() >= kMaxImages) return false;
  auto entry = std::make_unique<CFuiFirm>();
  entry->latest = latest;
  entry->device_name = tokens[1];
  entry->firmware_id = tokens[2];
  if (!ParseHex32(tokens[3], &entry->key)) return false;
  entry->display_text = tokens[4];
  entry->file_spec = as_written[5];
  for (size_t i = 6; i < n; ++i) {
    uint32_t start = 0, end = 0;
    // Ranges are hexadecimal and include both ends: 1000-1FFF covers 0x1000 bytes.
    if (!ParseRange(tokens[i], &start, &end)) return false;
    entry->range_start.push_back(start);
    entry->range_end.push_back(end);
  }
  // Both containers are changed only after every token has been accepted, so a bad line leaves no
  // half-filled entry behind.
  if (firmware) specifications_.insert(entry->file_spec);
  entries.push_back(std::move(entry));
  return true;
}

// The first match wins, so an entry with wildcards hides more specific ones placed after it. A
// name or id of "*" and a key of 0 match any device. Names are compared without regard to case,
// ids with it and on their first 16 characters only, so a longer id in the file can still match.
// The result is owned by entries, and is nullptr when nothing fits.
CFuiFirm* CFuiData::FindEntry(std::string_view device_name, std::string_view firmware_id,
                              uint32_t key) const {
  for (const auto& entry : entries) {
    if (entry->device_name != "*" && !platform::EqualsNoCase(entry->device_name, device_name))
      continue;
    if (entry->firmware_id != "*" &&
        entry->firmware_id.substr(0, kFirmwareIdChars) != firmware_id.substr(0, kFirmwareIdChars))
      continue;
    if (entry->key != 0 && entry->key != key) continue;
    return entry.get();
  }
  return nullptr;
}
