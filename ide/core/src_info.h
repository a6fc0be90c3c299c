// CSrcInfo: one entry of a project (a source, object, library, option,
// character-ROM or kernel configuration file) and, for C, C++, assembler and
// kernel configuration files, the files it includes.
#pragma once

#include <string>
#include <vector>

namespace ide {

struct CSrcInfo {
  int m_nType = 0;             // file type; 0 = unknown
  std::string m_strPath;       // full path, normalised
  int m_bUniqueOption = 0;     // built with its own options instead of the project's
  std::string m_strDebugOption;
  std::string m_strReleaseOption;
  std::vector<std::string> m_includes;  // include files in scan order, full paths
  // The times and sizes of the file and its includes when the list was last
  // taken (scanned, or read from the project file); not stored.
  std::string m_scanStamp;
};

}  // namespace ide
