// The toolkit's own consistency checks go to standard error in every build:
// a program of the suite never stops on a developer's question box, which in
// a debug build would hold the program (and a test driving it) until someone
// answers it.
#pragma once

#include <wx/debug.h>
#include <wx/string.h>

#include <cstdio>

namespace gui {

inline void ReportToolkitAssert(const wxString& file, int line, const wxString& func,
                                const wxString& cond, const wxString& msg) {
  std::fprintf(stderr, "toolkit check failed: %s(%d) in %s: %s %s\n", file.utf8_str().data(), line,
               func.utf8_str().data(), cond.utf8_str().data(), msg.utf8_str().data());
}

inline void ReportToolkitAssertsOnStderr() { wxSetAssertHandler(&ReportToolkitAssert); }

}  // namespace gui
