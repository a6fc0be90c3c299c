// The desktop's files that document-type registration reads or fills in:
// the user's default-application list (mimeapps.list), which other programs
// and the user edit, and the desktop entry and mime package made from a
// type's texts. The first byte picks the reader. The list comes back with
// our program first for the type, and a second pass changes nothing; a
// desktop entry or mime package is refused with a reason or keeps each text
// on its own line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_types.h"

namespace {

constexpr std::string_view kType = "application/x-qentra-fuzz";
constexpr std::string_view kId = "qentra-fuzz.desktop";

void DefaultsList(std::string_view list) {
  const std::string once = platform::WithDefaultApplication(list, kType, kId);
  if (platform::WithDefaultApplication(once, kType, kId) != once) std::abort();
  if (once.find(std::string(kType) + "=" + std::string(kId) + ";") == std::string::npos) std::abort();
}

size_t Lines(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

void TypeTexts(std::string_view text) {
  // The texts are the input's parts between NULs, in the fields' order.
  std::vector<std::string> parts;
  for (size_t at = 0; parts.size() < 8;) {
    const size_t end = text.find('\0', at);
    parts.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  parts.resize(8);
  platform::DocumentType type;
  type.id = parts[0];
  type.program = parts[1];
  type.name = parts[2];
  type.comment = parts[3];
  type.mime_type = parts[4];
  type.type_name = parts[5];
  type.patterns = {parts[6]};
  type.icon_svg = parts[7];
  std::string error;
  const std::string entry = platform::DesktopEntryText(type, &error);
  if (!entry.empty()) {
    const size_t expected = 7 + !type.comment.empty() + !type.icon_svg.empty();
    if (Lines(entry) != expected) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  error.clear();
  const std::string package = platform::MimePackageText(type, &error);
  if (package.empty() && error.empty()) std::abort();
  if (!package.empty() && Lines(package) != 7u + !type.icon_svg.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1)
    TypeTexts(text);
  else
    DefaultsList(text);
  return 0;
}
