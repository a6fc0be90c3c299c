// The system clipboard over the toolkit's (wxTheClipboard): text only,
// UTF-8 on this side.
#pragma once

#include "debugger/windows/window_services.h"

namespace dbgwin_wx {

class SystemClipboard : public dbgwin::ISystemClipboard {
 public:
  bool SetText(const std::string& utf8) override;
  bool GetText(std::string& utf8) override;
};

}  // namespace dbgwin_wx
