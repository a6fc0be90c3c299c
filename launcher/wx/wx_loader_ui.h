// The launcher's windowed front end on wxWidgets: the loader dialog (102)
// and the error dialogs (103, 104), their texts from the launcher's string
// table. All behaviour is in the dialog model; this only shows it.
#pragma once

#include <memory>

#include "launcher/loader_ui.h"

namespace launcher {

class WxLoaderUi : public LoaderUi {
 public:
  WxLoaderUi();
  ~WxLoaderUi() override;
  int ShowLoaderError(const LoaderError& error) override;
  void OpenHelp(const std::string& help_file) override;
  void RunDialog(CZem71Dlg& dialog) override;
  // At the end of the program (the help option ends it at once): waits
  // for a viewer still starting, so that its failure is still shown.
  void FinishHelp();

 private:
  class HelpWatch;
  std::unique_ptr<HelpWatch> help_;
};

// Whether Shift, Ctrl and Alt are all held down now.
bool WxModifiersHeld();

}  // namespace launcher
