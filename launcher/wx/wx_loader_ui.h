// The launcher's windowed front end on wxWidgets: the loader dialog (102)
// and the error dialogs (103, 104), their texts from the launcher's string
// table. All behaviour is in the dialog model; this only shows it.
#pragma once

#include "launcher/loader_ui.h"

namespace launcher {

class WxLoaderUi : public LoaderUi {
 public:
  int ShowLoaderError(const LoaderError& error) override;
  void OpenHelp(const std::string& help_file) override;
  void RunDialog(CZem71Dlg& dialog) override;
};

// Whether Shift, Ctrl and Alt are all held down now.
bool WxModifiersHeld();

}  // namespace launcher
