// The help commands of the windowed debugger open its manual (the HTML
// command reference in Manuals/) with the desktop's viewer.
#pragma once

#include <string>

// Starts xdg-open on the file; false (with a trace) when it cannot start or
// the file is missing.
bool OpenHelpFile(const std::string& path);
