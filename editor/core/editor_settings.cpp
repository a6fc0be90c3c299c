/*
 * Keeps the tab-width-4 extensions as one slash-separated string and reads the command line. The
 * string is upper-cased on the way in and each lookup upper-cases its key, so a plain substring
 * search ignores case.
 */
#include "editor/core/editor_settings.h"

#include <cstdlib>

#include "platform/path.h"
#include "platform/text.h"

namespace editor {

TabExtensions::TabExtensions(std::string list) : list_(platform::ToUpperAscii(list)) {}

TabExtensions TabExtensions::Load(const platform::UserStore& store) {
  return TabExtensions(store.GetString("SETTING", "TABS", kDefaultTabExtensions));
}

bool TabExtensions::Save(platform::UserStore& store, std::string* error) const {
  return store.WriteString("SETTING", "TABS", list_, error);
}

bool TabExtensions::IsTab4Extension(std::string_view ext) const {
  // The slashes on both sides make the match exact: "/.C/" is not found in "/.CPP/".
  const std::string key = platform::ToUpperAscii("/" + std::string(ext) + "/");
  return list_.find(key) != std::string::npos;
}

bool TabExtensions::SetTab4Extension(std::string_view ext, bool on) {
  if (IsTab4Extension(ext) == on) return false;
  const std::string upper = platform::ToUpperAscii(ext);
  // Adding ".py" to "/.C/" gives "/.C/.PY/".
  if (on) {
    if (list_.empty()) list_ = "/";
    list_ += upper + "/";
    return true;
  }
  // The check at the top has already found this key. Removing ".C" from "/.C/.H/" erases three
  // characters from index 1 and leaves "/.H/".
  const size_t at = list_.find("/" + upper + "/");
  // The slash before the extension stays; the extension and its own go.
  list_.erase(at + 1, upper.size() + 1);
  return true;
}

std::string ExtensionOf(std::string_view path) { return platform::SplitPath(path).ext; }

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine c;
  bool have_file = false;
  for (const std::string& arg : args) {
    if (platform::IsOptionArgument(arg)) {
      const std::string flag = arg.substr(1);
      if (platform::StartsWithNoCase(flag, "line:")) {
        // The 5 skips "line:"; atoi gives 0 when no number follows, which means no line.
        c.line = std::atoi(flag.c_str() + 5);
      } else if (platform::EqualsNoCase(flag, "ide")) {
        c.ide = true;
      } else if (platform::EqualsNoCase(flag, "readonly")) {
        c.read_only = true;
      }
      continue;
    }
    if (!have_file) {
      c.file = arg;
      have_file = true;
    }
  }
  return c;
}

}  // namespace editor
