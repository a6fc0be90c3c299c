/*
 * Pairs description records with adapters and turns the user's pick into a LaunchChoice.
 * StartSearch fills records_ and devices_, then ranks them into keys_, whose entries are indexes
 * into both, so neither list may change afterwards. ShowCandidate copies one pair into the current
 * choice, and OK or the timer has ConfigureAdapter prepare the adapter before End closes the
 * dialog. Adapter pointers are borrowed from the application's library table and must not be used
 * once that is cleared.
 */
#include "launcher/zem71_dlg.h"

#include <cstring>

#include "launcher/loader_strings.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace launcher {

namespace {

// Regions 0-2 of the adapter: firmware check, firmware update, logic.
constexpr int kConfigRegions = 3;
// The library's code for a HEX file of region n that cannot be read.
constexpr int kHexNotFound = 11300;

// Step numbers of the configuration, for the failure trace.
enum ConfigStep {
  kStepOpen = 1,
  kStepSetupI1,
  kStepAskConfigured,
  kStepUnconfigure,
  kStepConfigure,
  kStepSetupI0,
  kStepWriteName,
};

// A logic file named in a record, inside the record's folder; false for a
// name that is empty, absolute or leaves the folder.
bool ResolveLogicFile(const std::string& folder, const std::string& name, std::string& path) {
  const std::string relative = platform::NormalisePath(name);
  if (relative.empty() || relative == "." || platform::IsAbsolutePath(relative)) return false;
  // Only the front of the path is examined, so this relies on the normalising above to bring an
  // escaping ".." there. The slash in "../" lets a name such as "..a/b.hex" through.
  if (relative == ".." || relative.rfind("../", 0) == 0) return false;
  path = platform::JoinPath(folder, relative);
  return true;
}

}  // namespace

CZem71Dlg::CZem71Dlg(CZem71App& app) : app_(app) {}

void CZem71Dlg::OnInitDialog(DialogView& view) { view_ = &view; }

void CZem71Dlg::StartSearch() {
  if (searched_ || !view_) return;
  searched_ = true;
  ReadZldFiles();
  if (!app_.m_bEmulation)
    for (auto& entry : app_.Interfaces()) ProbeInterface(*entry);
  devices_.push_back(EmulationPseudoDevice());
  RankCandidates();
  if (keys_.empty()) {
    app_.ShowLoaderError(ErrorKind::kOk, kIdsNoDebugger);
    End(false);
    return;
  }
  if (!keys_.front().requestedKind &&
      app_.ShowLoaderError(ErrorKind::kYesNo, kIdsNoOcd) != kChoiceYes) {
    End(false);
    return;
  }
  view_->FillCandidates(CandidateTexts(), 0);
  view_->EnableChoice();
  ShowCandidate(0);
  // A time-out counts as OK, after 1000 ms when cpuInChipList is set and after 5000 ms otherwise.
  // The list is opened before the timer starts, since a drop-down event raised by opening it would
  // stop a running timer.
  if (keys_.front().cpuInChipList) {
    view_->StartTimer(kSureStartMs);
  } else {
    view_->OpenCandidateList();
    view_->StartTimer(kUnsureStartMs);
  }
}

void CZem71Dlg::OnTimer() {
  if (!view_ || ended_) return;
  view_->StopTimer();
  OnOK();
}

void CZem71Dlg::OnDropDown() {
  if (view_) view_->StopTimer();
}

// A change of selection cancels the automatic start for good, as only StartSearch starts the timer
// and it runs once. A negative index keeps the current choice.
void CZem71Dlg::OnSelChange(int index) {
  if (!view_ || ended_) return;
  view_->StopTimer();
  if (index >= 0) ShowCandidate(static_cast<size_t>(index));
}

void CZem71Dlg::OnSelConfirm(int index) {
  if (!view_ || ended_) return;
  if (index >= 0) ShowCandidate(static_cast<size_t>(index));
}

void CZem71Dlg::OnOK() {
  // OK means nothing before there is a proposal.
  if (!view_ || ended_ || keys_.empty()) return;
  // ended_ is still false while the adapter is configured, so a timer left running could enter
  // OnOK again, for instance while an error dialog is open.
  view_->StopTimer();
  view_->ShowConfiguring();
  End(ConfigureAdapter());
}

void CZem71Dlg::OnCancel() {
  if (!view_ || ended_) return;
  view_->StopTimer();
  End(false);
}

void CZem71Dlg::End(bool ok) {
  // Set before EndDialog, so a timer or button event that arrives while the dialog closes finds
  // ended_ true and is ignored.
  ended_ = true;
  ok_ = ok;
  if (view_) view_->EndDialog(ok);
}

void CZem71Dlg::ReadZldFiles() {
  ZldReader reader(app_.modifierState && app_.modifierState(), app_.Trace());
  reader.ReadFiles(app_.m_strZldRoot);
  records_ = std::move(reader.Records());
}

void CZem71Dlg::ProbeInterface(AdapterInterface& entry) {
  const LoaderTrace& trace = app_.Trace();
  for (int i = 0; i < kMaxDevicesPerInterface; ++i) {
    BiHandle handle = nullptr;
    // A number that does not open is a gap, not the end: device 3 is still found when 0 to 2 are
    // absent.
    if (entry.OpenInterface(i, &handle) != 0) continue;
    trace(2, "%s%d found\n", entry.ShortName().c_str(), i);
    uint32_t ice = 0, subboard = 0, pod = 0;
    char name[16] = {};
    BiErrorCode code = entry.SetupInterfaceI0(handle);
    // failed holds the trace format of the first call that went wrong. Once set, it skips the
    // remaining calls, so code still belongs to that call.
    const char* failed = code ? "  BiSetupInterfaceI0() faild : %s\n" : nullptr;
    if (!failed && (code = entry.GetIceId(handle, &ice)) != 0) failed = "  BiGetIceId() faild : %s\n";
    if (!failed && (code = entry.GetSubboardId(handle, &subboard)) != 0)
      failed = "  BiGetSubboardId() faild : %s\n";
    if (!failed && (code = entry.GetPodId(handle, &pod)) != 0) failed = "  BiGetPodId() faild : %s\n";
    if (!failed && (code = entry.ReadI0Ram(handle, name)) != 0)
      failed = "  BiReadI0Ram() faild : %s\n";
    if (failed) {
      std::string text;
      if (!entry.ErrorString(code, text)) text = platform::StrPrintf("%d", code);
      trace(3, failed, text.c_str());
    } else {
      AdapterDevice device;
      device.entry = &entry;
      device.deviceIndex = i;
      SetAdapterIdentity(device, ice, subboard, pod, name);
      trace(2, "  ZCB-ID = %s\n", device.zcbId.c_str());
      trace(2, "  ZLD-Name = %s\n", device.configName.c_str());
      devices_.push_back(std::move(device));
    }
    entry.CloseInterface(handle);
  }
}

void CZem71Dlg::RankCandidates() {
  RankInputs inputs;
  inputs.cpuName = app_.m_strCpuName;
  inputs.lastChip = app_.m_strLastChip;
  inputs.lastInterface = app_.m_nLastInterface;
  inputs.emulationRequest = app_.m_bEmulation;
  keys_ = launcher::RankCandidates(records_, devices_, inputs);
}

std::vector<std::string> CZem71Dlg::CandidateTexts() const {
  std::vector<std::string> texts;
  // The texts follow the order of keys_, so a list index can go straight to ShowCandidate. Device
  // 2 of a library with the short name ABC and the title Demo reads " ABC-2: Demo".
  for (const CandidateKey& key : keys_) {
    const ZldRecord& record = records_[key.record];
    const AdapterDevice& device = devices_[key.device];
    std::string text = " ";
    if (record.emulation)
      text += "Emulation: ";
    else
      platform::StrAppendf(text, "%s-%d: ", device.entry->ShortName().c_str(), device.deviceIndex);
    texts.push_back(text + record.title);
  }
  return texts;
}

void CZem71Dlg::ShowCandidate(size_t k) {
  if (k >= keys_.size()) return;
  const ZldRecord& record = records_[keys_[k].record];
  const AdapterDevice& device = devices_[keys_[k].device];
  choice_ = LaunchChoice{};
  choice_.emulation = record.emulation;
  choice_.deviceIndex = device.deviceIndex;
  choice_.zcbId = device.zcbId;
  choice_.zldPath = record.path;
  choice_.debuggerName = record.debuggerName;
  entry_ = device.entry;
  choice_.libraryPath = entry_ ? entry_->Path() : std::string();
  configured_ = keys_[k].configured;
  logicFiles_ = record.logicFiles;
  baseName_ = record.baseName;
  const std::string interface =
      record.emulation || !entry_
          ? std::string("Emulation")
          : platform::StrPrintf("%s-%d", entry_->ShortName().c_str(), device.deviceIndex);
  if (view_) view_->ShowFields(record.title, record.debuggerName, interface, device.zcbId);
}

// Always returns false, so a caller can report and fail in one return statement. The library's own
// text replaces the numeric one if it has one for the code.
bool CZem71Dlg::DllErrorDialog(BiErrorCode code, int step) {
  std::string text = platform::StrPrintf("Unknown Error Code : %d", code);
  std::string library_text;
  if (entry_ && entry_->ErrorString(code, library_text)) text = library_text;
  app_.Trace()(3, "DllErrorDialog at Line-%d\n%s\n", step, text.c_str());
  app_.ShowLoaderError(ErrorKind::kOk, kIdsLibraryError, text);
  return false;
}

bool CZem71Dlg::ConfigureAdapter() {
  if (choice_.emulation || !entry_) return true;
  std::vector<std::string> names;
  if (!logicFiles_.empty()) {
    // "a.hex/b.hex/" splits into a.hex, b.hex and an empty text, which is dropped, so n is 2. As
    // '/' separates names, an entry cannot use it to name a subfolder.
    names = platform::SplitString(logicFiles_, '/');
    if (!names.empty() && names.back().empty()) names.pop_back();  // a trailing '/'
  }
  const int n = static_cast<int>(names.size());
  app_.Trace()(2, "Number of LCA = %d\n", n);

  AdapterInterface& lib = *entry_;
  BiHandle handle = nullptr;
  if (BiErrorCode code = lib.OpenInterface(choice_.deviceIndex, &handle))
    return DllErrorDialog(code, kStepOpen);
  const auto fail = [&](BiErrorCode code, int step) {
    DllErrorDialog(code, step);
    lib.CloseInterface(handle);
    return false;
  };
  if (BiErrorCode code = lib.SetupInterfaceI1(handle)) return fail(code, kStepSetupI1);

  // When each region asked answers as configured, the load is skipped and the stored name is not
  // rewritten. With n = 0 the loop does not run and this also counts as configured.
  if (configured_) {
    bool all = true;
    for (int k = 0; k < n && all; ++k) {
      int configured = 0;
      if (BiErrorCode code = lib.GetFxConfigured(handle, k, &configured))
        return fail(code, kStepAskConfigured);
      all = configured != 0;
    }
    if (all) {
      lib.CloseInterface(handle);
      return true;
    }
  }

  // k runs on from the first loop: with two files, a failure on region 0 or 1 stops the
  // configuration, while region 2 is cleared with its result ignored.
  int k = 0;
  for (; k < n; ++k)
    if (BiErrorCode code = lib.UnconfigFx(handle, k)) return fail(code, kStepUnconfigure);
  for (; k < kConfigRegions; ++k) lib.UnconfigFx(handle, k);

  const std::string folder = platform::FolderOf(choice_.zldPath);
  // Files go to regions by position. A refused name for region 1 is reported as 11300 + 1 = 11301.
  for (int i = 0; i < n; ++i) {
    std::string path;
    // A name that leaves the record's folder is treated as a file that is
    // not there.
    if (!ResolveLogicFile(folder, names[static_cast<size_t>(i)], path))
      return fail(kHexNotFound + i, kStepConfigure);
    app_.Trace()(2, "  LCA-%d:%s\n", i, path.c_str());
    if (BiErrorCode code = lib.ConfigFx(handle, i, path.c_str())) return fail(code, kStepConfigure);
  }

  if (BiErrorCode code = lib.SetupInterfaceI0(handle)) return fail(code, kStepSetupI0);
  // The adapter keeps the base name as its configuration name: 16 bytes,
  // zero-filled after a shorter name.
  char name[16] = {};
  // A 20-byte name keeps its first 16 bytes and then has no terminating zero.
  std::memcpy(name, baseName_.data(), std::min<size_t>(baseName_.size(), sizeof name));
  // Written last, so a failed load returns before the new name reaches the adapter.
  if (BiErrorCode code = lib.WriteI0Ram(handle, name)) return fail(code, kStepWriteName);
  lib.CloseInterface(handle);
  return true;
}

}  // namespace launcher
