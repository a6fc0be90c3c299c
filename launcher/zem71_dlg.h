// The loader dialog's logic: the records, the probed adapters, the ranked
// candidates, the proposal with its timer, and the configuration of the
// chosen adapter. A front end shows it through DialogView and forwards the
// dialog's events.
#pragma once

#include <string>
#include <vector>

#include "launcher/ranking.h"
#include "launcher/zem71_app.h"
#include "launcher/zld_records.h"

namespace launcher {

inline constexpr int kMaxDevicesPerInterface = 16;
inline constexpr int kSureStartMs = 1000;
inline constexpr int kUnsureStartMs = 5000;

class CZem71Dlg {
 public:
  explicit CZem71Dlg(CZem71App& app);

  // Dialog events.
  void OnInitDialog(DialogView& view);
  void StartSearch();  // once the dialog is on screen
  void OnTimer();
  void OnDropDown();
  void OnSelChange(int index);
  void OnSelConfirm(int index);
  void OnOK();
  void OnCancel();

  bool Ended() const { return ended_; }
  bool EndedWithOk() const { return ended_ && ok_; }
  const LaunchChoice& Choice() const { return choice_; }

  // The search's results, for front ends and tests.
  const std::vector<ZldRecord>& Records() const { return records_; }
  const std::vector<AdapterDevice>& Devices() const { return devices_; }
  const std::vector<CandidateKey>& Keys() const { return keys_; }
  std::vector<std::string> CandidateTexts() const;

  // The steps of the search and the launch, in their order.
  void ReadZldFiles();
  void ProbeInterface(AdapterInterface& entry);
  void RankCandidates();
  void ShowCandidate(size_t k);
  bool ConfigureAdapter();

 private:
  void End(bool ok);
  bool DllErrorDialog(BiErrorCode code, int step);

  CZem71App& app_;
  DialogView* view_ = nullptr;
  std::vector<ZldRecord> records_;
  std::vector<AdapterDevice> devices_;
  std::vector<CandidateKey> keys_;
  // The current choice.
  LaunchChoice choice_;
  AdapterInterface* entry_ = nullptr;
  bool configured_ = false;
  std::string logicFiles_;
  std::string baseName_;
  bool searched_ = false;
  bool ended_ = false;
  bool ok_ = false;
};

}  // namespace launcher
