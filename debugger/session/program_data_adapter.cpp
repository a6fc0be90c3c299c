/*
 * Translates between the application and the program object in both directions. Queries from the
 * application are adjusted to the conventions of its interfaces, such as half-open address ranges
 * and unsigned line numbers. Requests from the program object are passed on to the application,
 * its host, the batch runner, the target or the command interpreter. The constructor ties the two
 * together by giving the program object this adapter as its host.
 */
#include "debugger/session/program_data_adapter.h"

#include "debugger/session/zem_app.h"
#include "debugger/command/executor.h"
#include "debugger/command/ui_services.h"
#include "debugger/core/settings/ini_info.h"
#include "debugger/program/dwarf/zem_pd.h"
#include "debugger/target/cio.h"

namespace {

// The AFTER slot of the LOAD event.
constexpr int kAfterLoadSlot = 6;

// The source folders and NET_COPY come from the INI settings, read (and the
// '$' folders resolved) before the families are made.
ProgramSettings WithSourceSettings(ProgramSettings settings, const CIniInfo* ini) {
  // Without INI settings the caller's values are kept.
  if (ini != nullptr) {
    settings.source_dirs = ini->m_saSourceDirs;
    settings.net_copy = ini->m_bNetCopy != 0;
  }
  return settings;
}

}  // namespace

// m_app and m_pIo are declared before m_pPrgData, so both are set by the time `this` is handed to
// the CPrgData constructor.
CPrgDataAdapter::CPrgDataAdapter(CZemApp& app, CIo* io, const ChipTables* chips,
                                 CProfile* defaultProfile, ProgramSettings settings)
    : m_app(app),
      m_pIo(io),
      m_pPrgData(std::make_unique<CPrgData>(
          io, chips, defaultProfile, this,
          WithSourceSettings(std::move(settings), app.m_pIniInfo.get()))) {}

bool CPrgDataAdapter::SourceLineOf(uint32_t address, int& file, uint32_t& line) {
  int found = 0;  // asks for the source position
  int32_t row = 0;
  // Negative values are rejected before the cast, which would turn row -1 into 4294967295. The
  // outputs are written only on success.
  if (!m_pPrgData->FindLineOfAddress(address, found, row, false) || found < 0 || row < 0) {
    return false;
  }
  file = found;
  line = static_cast<uint32_t>(row);
  return true;
}

bool CPrgDataAdapter::GetStatementRange(uint32_t pc, uint32_t& low, uint32_t& high) {
  uint32_t start = 0, end = 0;
  if (!m_pPrgData->GetStatementRange(pc, start, end)) return false;
  // The program object gives the statement's last 2-byte unit as its end.
  low = start;
  // A statement whose last unit is at 0x106 gets high = 0x108, because the interface excludes high
  // from the range.
  high = end + 2;
  return true;
}

bool CPrgDataAdapter::IsInSourceFile(uint32_t address) {
  int file = 0;  // asks for the source position
  int32_t row = 0;
  // Unlike SourceLineOf, this accepts a negative row: the file alone decides.
  return m_pPrgData->FindLineOfAddress(address, file, row, false) && file >= 0;
}

void CPrgDataAdapter::Broadcast(NotifyCode event, intptr_t lParam) { m_app.Broadcast(event, lParam); }

void CPrgDataAdapter::AddRecentFile(const std::string& path) { m_app.Host().AddRecentFile(path); }

void CPrgDataAdapter::QueueAfterLoad() { m_app.QueueAfterCommand(kAfterLoadSlot); }

void CPrgDataAdapter::WaitUntilStopped() { m_app.m_pBatch->WaitUntilStopped(); }

void CPrgDataAdapter::ResetTarget() {
  if (m_pIo == nullptr) return;
  // The target lock is held across the reset, as it guards all target state.
  m_pIo->Lock.Lock();
  m_pIo->ResetControl(CIo::kResetNow);
  m_pIo->Lock.Unlock();
}

void CPrgDataAdapter::SetExternalCommand(const std::string& text) { m_app.SetExternalCommand(text); }

bool CPrgDataAdapter::HasWindowKind(const std::string& kind) {
  return m_app.Host().HasWindowTemplate(kind);
}

// The leading :: selects the free function; without it the method would call itself without end.
void CPrgDataAdapter::ExecuteCommand(const std::string& text) { ::ExecuteCommand(text); }

void CPrgDataAdapter::MessageBox(const std::string& text) {
  CommandEnv().ui->ShowInformation(text);
}

void CPrgDataAdapter::NotifyProviders(int code, intptr_t lParam) {
  PdOnNotify(static_cast<uint32_t>(code), lParam);
}
