// Flashor, the flash-ROM updater: loads its update configuration (the .fui
// file named on the command line, else the one beside the program), then
// shows the dialog, which is the program.
#include <wx/app.h>

#include <memory>

#include "firmware/channel/libusb_channel.h"
#include "firmware/flashor/wx/flashor_icon.h"
#include "firmware/flashor/wx/rvt_dlg.h"
#include "gui/common_dialogs.h"
#include "gui/program_identity.h"
#include "gui/string_tables.h"
#include "gui/toolkit_asserts.h"
#include "gui/toolkit_start.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/user_folders.h"

namespace {

// The update configuration's file type: opening a .fui starts the updater
// with its path.
platform::DocumentType UpdateFileType() {
  platform::DocumentType t;
  t.id = "qentra-flashor";
  t.program = platform::ProgramPath();
  t.name = "Flashor";
  t.comment = "Flash-ROM updater";
  t.mime_type = "application/x-qentra-fui";
  t.type_name = "Flash Update Information";
  t.patterns = {"*.fui"};
  t.icon_svg = flashor::kFlashorIconSvg;
  return t;
}

}  // namespace

class CRvtApp : public wxApp {
 public:
  bool OnInit() override {
    gui::ReportToolkitAssertsOnStderr();
    const std::string runtime = gui::SessionFolderOrExplain("Flashor");
    if (runtime.empty()) return false;
    gui::RegisterProgramDocuments(UpdateFileType());
    const fui::Language language = gui::CurrentLanguage() == gui::Language::kJapanese
                                       ? fui::Language::kJapanese
                                       : fui::Language::kEnglish;
    CFuiData::Source source;
    const std::vector<std::string> args = gui::ArgumentBytes(argc, argv);
    if (!args.empty()) source.argument = args.front();
    source.program_path = platform::ProgramPath();
    source.language = language;
    source.sink = [](int, const std::string& text) {
      gui::ShowMessageBox(nullptr, text, "Flashor", gui::kMbOk | gui::kMbIconExclamation);
    };
    config_ = std::make_unique<CFuiData>(source);
    // The updater does not start without a complete configuration.
    if (!config_->Load()) return false;
    ProbeDriverInstaller();

    const std::string folder = platform::ProgramFolder();
    channel_ = std::make_unique<fwusb::LibusbChannel>(fwusb::LoadUpdaterIds(folder),
                                                      fwusb::DefaultStatusFolder());
    devices_ = std::make_unique<fwdrv::CDevDrvList>(*channel_);
    devices_->SetResetAtExit(config_->reset_at_exit);
    // Every device's status word starts at 0 with each program start.
    devices_->Enumerate(true);
    update_ = std::make_unique<CUpdate>(*config_, *channel_, [this](int phase, int64_t value) {
      CallAfter([this, phase, value] {
        if (dialog_) dialog_->OnStatusNotify(phase, value);
      });
    });
    desktop_ = std::make_unique<platform::Desktop>(runtime);

    flashor::DialogParts parts{config_.get(), &tree_, devices_.get(), update_.get(),
                               installer_, installer_path_};
    dialog_ = new flashor::CRvtDlg(parts, *desktop_, loop_);
    dialog_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
      if (e.GetEventObject() == dialog_) dialog_ = nullptr;
      e.Skip();
    });
    gui::SetProgramIcon(dialog_, flashor::kFlashorIconSvg);
    SetTopWindow(dialog_);
    dialog_->Show();
    dialog_->OnInitDialog();
    return true;
  }

  int OnExit() override {
    // The worker ends after its current request; then the devices (reset
    // at exit when the configuration asks) and the channel go.
    update_.reset();
    devices_.reset();
    channel_.reset();
    return 0;
  }

 private:
  void ProbeDriverInstaller() {
    installer_path_ = platform::JoinPath(platform::ProgramFolder(), "DeviceDriver/Drivalo");
    installer_ = platform::IsRegularFile(installer_path_);
  }

  std::unique_ptr<CFuiData> config_;
  flashor::CUsbTree tree_;
  std::unique_ptr<fwusb::LibusbChannel> channel_;
  std::unique_ptr<fwdrv::CDevDrvList> devices_;
  std::unique_ptr<CUpdate> update_;
  gui::WxEventLoop loop_;
  std::unique_ptr<platform::Desktop> desktop_;
  flashor::CRvtDlg* dialog_ = nullptr;
  bool installer_ = false;
  std::string installer_path_;
};

QENTRA_IMPLEMENT_APP(CRvtApp)
