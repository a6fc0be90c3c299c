// Test support for the launcher's logic: scripted interface libraries with
// adapters that answer as told, and a front end that records what the logic
// showed and answers its questions.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "formats/elf32_writer.h"
#include "formats/intel_hex.h"
#include "launcher/adapter_interface.h"
#include "launcher/loader_ui.h"
#include "launcher/zem71_app.h"
#include "launcher/zem71_dlg.h"
#include "platform/strformat.h"

namespace launcher_test {

using namespace launcher;

// A chip information block (0x7F00) whose name field holds `name`.
inline std::vector<uint8_t> ChipBlock(const std::string& name) {
  std::vector<uint8_t> block(256, 0);
  std::copy(name.begin(), name.end(), block.begin() + 0xD0);
  return block;
}

// A HEX image of the block, and `extra_bytes` more data at `extra_at`.
inline std::string HexNaming(const std::string& name, uint32_t extra_at, size_t extra_bytes) {
  formats::HexWriter w;
  w.Data(0x7F00, ChipBlock(name), 16, formats::HexAddressRecords::kSegment);
  if (extra_bytes)
    w.Data(extra_at, std::vector<uint8_t>(extra_bytes, 0x5A), 16,
           formats::HexAddressRecords::kSegment);
  w.End();
  return w.Text();
}

// An ELF file whose one loadable segment is the block.
inline std::string ExecutableNaming(const std::string& name, uint16_t type = formats::ET_EXEC) {
  formats::Elf32Writer w(type);
  std::vector<uint8_t> block = ChipBlock(name);
  const uint32_t s = w.AddSection(".chip_info", formats::SHT_PROGBITS, formats::SHF_ALLOC, 0x7F00,
                                  std::string(block.begin(), block.end()));
  formats::Elf32ProgramHeader ph;
  ph.type = formats::PT_LOAD;
  ph.vaddr = ph.paddr = 0x7F00;
  ph.filesz = ph.memsz = 256;
  w.AddSegment(ph, s);
  return w.Write();
}

// One adapter behind a scripted library.
struct ScriptedAdapter {
  uint32_t ice = 0x00010002, subboard = 0x0003, pod = 0x0004;
  std::string name;  // configuration name, at most 16 bytes
  // The call that fails ("SetupInterfaceI0", "ConfigFx", ...) and its code.
  std::string failing;
  BiErrorCode failCode = 10000;
  std::vector<int> configuredRegions = {0, 1};  // regions BiGetFxConfigured reports as configured
};

class ScriptedInterface : public AdapterInterface {
 public:
  ScriptedInterface(std::string path, std::string short_name)
      : path_(std::move(path)), short_(std::move(short_name)) {}

  std::map<int, ScriptedAdapter> adapters;  // by device index
  std::vector<std::string> calls;           // "Open(0)", "ConfigFx(1,/x/a.hex)", ...
  std::map<int, std::string> written;       // configuration names written, 16 bytes each
  std::vector<int> open;                    // indices open now

  const std::string& Path() const override { return path_; }
  const std::string& ShortName() const override { return short_; }

  BiErrorCode OpenInterface(int index, BiHandle* handle) override {
    calls.push_back(platform::StrPrintf("Open(%d)", index));
    auto it = adapters.find(index);
    if (it == adapters.end()) return 10100 + index % 10;
    if (Fails(it->second, "OpenInterface")) return it->second.failCode;
    open.push_back(index);
    *handle = reinterpret_cast<BiHandle>(static_cast<intptr_t>(index + 1));
    return 0;
  }
  BiErrorCode CloseInterface(BiHandle handle) override {
    const int index = Index(handle);
    calls.push_back(platform::StrPrintf("Close(%d)", index));
    std::erase(open, index);
    return 0;
  }
  BiErrorCode SetupInterfaceI0(BiHandle h) override { return Call(h, "SetupInterfaceI0"); }
  BiErrorCode SetupInterfaceI1(BiHandle h) override { return Call(h, "SetupInterfaceI1"); }
  BiErrorCode GetIceId(BiHandle h, uint32_t* id) override {
    *id = Adapter(h).ice;
    return Call(h, "GetIceId");
  }
  BiErrorCode GetSubboardId(BiHandle h, uint32_t* id) override {
    *id = Adapter(h).subboard;
    return Call(h, "GetSubboardId");
  }
  BiErrorCode GetPodId(BiHandle h, uint32_t* id) override {
    *id = Adapter(h).pod;
    return Call(h, "GetPodId");
  }
  BiErrorCode ReadI0Ram(BiHandle h, char* text16) override {
    std::memset(text16, 0, 16);
    std::memcpy(text16, Adapter(h).name.data(), std::min<size_t>(16, Adapter(h).name.size()));
    return Call(h, "ReadI0Ram");
  }
  BiErrorCode WriteI0Ram(BiHandle h, const char* text16) override {
    written[Index(h)] = std::string(text16, 16);
    return Call(h, "WriteI0Ram");
  }
  BiErrorCode GetFxConfigured(BiHandle h, int n, int* configured) override {
    const auto& regions = Adapter(h).configuredRegions;
    *configured = std::find(regions.begin(), regions.end(), n) != regions.end();
    return Call(h, platform::StrPrintf("GetFxConfigured(%d)", n));
  }
  BiErrorCode UnconfigFx(BiHandle h, int n) override {
    return Call(h, platform::StrPrintf("UnconfigFx(%d)", n));
  }
  BiErrorCode ConfigFx(BiHandle h, int n, const char* path) override {
    return Call(h, platform::StrPrintf("ConfigFx(%d,%s)", n, path));
  }
  bool ErrorString(int code, std::string& text) override {
    text = platform::StrPrintf("scripted error\r      ( Error Code : %d )", code);
    return true;
  }

  // The calls made after the probe, from the first "Open" of `index` on.
  std::vector<std::string> CallsFrom(size_t start) const {
    return std::vector<std::string>(calls.begin() + static_cast<long>(start), calls.end());
  }

 private:
  static int Index(BiHandle h) { return static_cast<int>(reinterpret_cast<intptr_t>(h)) - 1; }
  ScriptedAdapter& Adapter(BiHandle h) { return adapters.at(Index(h)); }
  static bool Fails(const ScriptedAdapter& a, const std::string& call) {
    return !a.failing.empty() && call.rfind(a.failing, 0) == 0;
  }
  BiErrorCode Call(BiHandle h, const std::string& call) {
    calls.push_back(call);
    return Fails(Adapter(h), call) ? Adapter(h).failCode : 0;
  }

  std::string path_, short_;
};

// Records what the logic showed; answers YES/NO questions with `answer`.
class RecordingUi : public LoaderUi, public DialogView {
 public:
  int answer = kChoiceNo;
  std::vector<LoaderError> errors;
  std::vector<std::string> helpOpened;
  std::vector<std::string> entries;
  std::vector<std::string> fields;  // the last ShowFields
  std::vector<int> timers;          // every StartTimer
  bool timerRunning = false;
  bool listOpened = false;
  bool enabled = false;
  bool configuring = false;
  std::optional<bool> ended;
  // What RunDialog does once the search has run.
  std::function<void(CZem71Dlg&)> script = [](CZem71Dlg& d) { d.OnTimer(); };

  int ShowLoaderError(const LoaderError& error) override {
    errors.push_back(error);
    return error.kind == ErrorKind::kOk ? kChoiceOk : answer;
  }
  void OpenHelp(const std::string& file) override { helpOpened.push_back(file); }
  void RunDialog(CZem71Dlg& dialog) override {
    dialog.OnInitDialog(*this);
    dialog.StartSearch();
    if (!dialog.Ended()) script(dialog);
  }

  void ShowFields(const std::string& t, const std::string& d, const std::string& i,
                  const std::string& z) override {
    fields = {t, d, i, z};
  }
  void FillCandidates(const std::vector<std::string>& e, int) override { entries = e; }
  void EnableChoice() override { enabled = true; }
  void OpenCandidateList() override { listOpened = true; }
  void ShowConfiguring() override { configuring = true; }
  void StartTimer(int ms) override {
    timers.push_back(ms);
    timerRunning = true;
  }
  void StopTimer() override { timerRunning = false; }
  void EndDialog(bool ok) override { ended = ok; }

  std::vector<int> ErrorIds() const {
    std::vector<int> ids;
    for (const LoaderError& e : errors) ids.push_back(e.messageId);
    return ids;
  }
};

}  // namespace launcher_test
