// File-name conversions: the command's default extension is added to a name
// without one; a file to read must exist as given, in the settings folder or
// in the program's folder.
#include "debugger/command/command_environment.h"
#include "debugger/command/match_cursor.h"
#include "debugger/command/string_table.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/path.h"

namespace {

// The name with '/' for every single-byte '\' and the default extension
// added when its last component has no '.'. A double-byte character is
// taken whole, so its trail byte is never read as a separator.
std::string FileName(std::string_view token, const std::string& default_ext) {
  const int code_page = platform::AnsiCodePage();
  std::string name;
  name.reserve(token.size() + default_ext.size() + 1);
  size_t last_part = 0;
  for (size_t pos = 0; pos < token.size();) {
    if (pos + 1 < token.size() &&
        platform::IsDbcsLeadByte(code_page, static_cast<unsigned char>(token[pos]))) {
      name.append(token.substr(pos, 2));
      pos += 2;
      continue;
    }
    char c = token[pos++];
    if (c == '\\' || c == '/') {
      name.push_back('/');
      last_part = name.size();
    } else {
      name.push_back(c);
    }
  }
  if (!default_ext.empty() && name.find('.', last_part) == std::string::npos) {
    name += '.';
    name += default_ext;
  }
  return name;
}

// A control byte (DEL among them) in a file name is refused: the system
// would cut the name short or take a different file.
bool HasControlByte(std::string_view token) {
  for (char ch : token) {
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) return true;
  }
  return false;
}

bool RefuseControlBytes(MatchCursor& c) {
  if (!HasControlByte(c.RestOfToken())) return false;
  c.command.m_nErrorCode = kStrInvalidParameter;
  c.command.m_strErrorParam = std::string(c.RestOfToken());
  return true;
}

bool StorePath(MatchCursor& c, std::string path) {
  std::string* out = c.Output<std::string>();
  if (out == nullptr) return false;
  *out = std::move(path);
  c.MoveToToken(c.token + 1);
  return true;
}

}  // namespace

bool ConvertFileToRead(MatchCursor& c) {
  if (RefuseControlBytes(c)) return false;
  const CommandEnvironment& env = CommandEnv();
  std::string name = FileName(c.RestOfToken(), c.command.m_strDefaultExt);
  std::string candidates[] = {name, platform::JoinPath(env.settings_folder, name),
                              platform::JoinPath(env.program_folder, name)};
  for (size_t i = 0; i < std::size(candidates); ++i) {
    if (i > 0 && (platform::IsAbsolutePath(name) ||
                  (i == 1 ? env.settings_folder : env.program_folder).empty())) {
      continue;
    }
    if (platform::IsRegularFile(candidates[i])) return StorePath(c, candidates[i]);
  }
  // The report names the cause on a line of its own, as a load does.
  c.command.m_nErrorCode = kStrFileReadError;
  c.command.m_strErrorParam =
      name + "\n  Cause : " +
      (platform::FileExists(name) ? "not a regular file" : "no such file");
  return false;
}

bool ConvertFileToWrite(MatchCursor& c) {
  if (RefuseControlBytes(c)) return false;
  return StorePath(c, FileName(c.RestOfToken(), c.command.m_strDefaultExt));
}
