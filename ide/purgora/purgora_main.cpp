// Purgora: deletes the regular files of one folder whose names match a
// pattern ("Debug/*"), as the makefile's clean targets ask. It never
// recurses, ignores files it cannot delete and always succeeds, so a clean
// never stops a rebuild.
#include <fnmatch.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/file.h"
#include "platform/path.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string pattern = platform::ToSlashes(argv[i]);
    const size_t slash = pattern.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash);
    const std::string name = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    for (const std::string& entry : platform::ListFolder(folder.empty() ? "/" : folder)) {
      const std::string path = platform::JoinPath(folder.empty() ? "/" : folder, entry);
      if (::fnmatch(name.c_str(), entry.c_str(), 0) == 0 && platform::IsRegularFile(path))
        ::unlink(path.c_str());
    }
  }
  return 0;
}
