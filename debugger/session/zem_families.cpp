// The command families of the application object: made once the target
// exists, registered in the executor's order (the line assembler beside
// them), and given what they reach of the application through one
// FamilyContext.
#include "debugger/session/assembler_family.h"
#include "debugger/session/batch_control.h"
#include "debugger/session/program_data_adapter.h"
#include "debugger/session/zem_app.h"
#include "debugger/families/debug1_command.h"
#include "debugger/families/debug2_command.h"
#include "debugger/families/family_context.h"
#include "debugger/families/frame_words.h"
#include "debugger/families/other_command.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/core/settings/ini_info.h"
#include "debugger/program/dwarf/variable_value.h"
#include "debugger/program/dwarf/zem_pd.h"
#include "debugger/target/cio.h"

// Builds the command families around one shared FamilyContext and later takes them down again.
// CreateFamilies fills the context, registers the Other family, and goes on to the program data,
// both debug families and the assembler only when there is a target I/O object. ReleaseFamilies
// withdraws hooks, bindings and executor slots before it destroys the objects behind them, then
// puts a null program data object in the adapter's place.
void CZemApp::CreateFamilies() {
  CIo* io = m_pIo ? m_pIo->Io() : nullptr;
  m_pBatchControl = std::make_unique<CBatchControl>(*m_pBatch);
  m_pFamilyContext = std::make_unique<FamilyContext>();
  FamilyContext& ctx = *m_pFamilyContext;
  ctx.io = io;
  ctx.host = this;
  ctx.chips = &TheChipTables();
  ctx.option_o = m_pIniInfo->m_bOptionO != 0;
  ctx.status_text = [this](const std::string& text) { m_host.SetStatusText(text); };
  // The target I/O object keeps the port value; its poll thread rewrites it.
  ctx.set_output_port = [io](uint8_t value, uint8_t step) {
    if (io != nullptr) io->SetOutputPort(value, step);
  };
  ctx.batch = m_pBatchControl.get();
  ctx.default_profile = m_pProfile.get();
  ctx.post_frame_command = [this](int id) { m_host.PostFrameCommand(id); };
  ctx.run_command_shell = [this](const std::string& shell) { return m_host.RunCommandShell(shell); };
  ctx.close_main_window = [this](bool quiet) {
    if (quiet) {
      m_host.CloseMainFrameQuietly();
    } else {
      m_host.CloseMainFrame();
    }
  };

  // When the host has no frame words, these five context fields keep their defaults. The callbacks
  // hold the raw pointer, so the frame words must outlive them.
  if (IFrameWords* words = m_host.FrameWords()) {
    ctx.frame_words = words;
    ctx.save_views = [words](CProfile& profile) { words->SaveViews(profile); };
    ctx.save_layout = [words](CProfile& profile) { words->SaveLayout(profile); };
    ctx.restore_layout = [words](CProfile& profile) { words->RestoreLayout(profile); };
    ctx.close_all_windows = [words] { words->CloseAllWindows(); };
  }

  m_pOtherCommand = std::make_unique<COtherCommand>(ctx);
  SetCommandFamily(kFamilyOther, m_pOtherCommand.get());
  // Without a target the debug and assembler slots stay unset and m_pPrgData keeps the object it
  // had.
  if (io == nullptr) return;

  auto program = std::make_unique<CPrgDataAdapter>(*this, io, &TheChipTables(), m_pProfile.get(),
                                                   ProgramSettings{ctx.option_o, m_pIniInfo->m_strIniPath});
  // This reference points into the heap object, so it stays valid when the unique_ptr moves into
  // m_pPrgData below. The callbacks that capture it are good only until m_pPrgData is replaced.
  CPrgData& prg = program->Program();
  ctx.program = program.get();
  ctx.save_program_data = [&prg](CProfile& profile) { prg.SaveToProfile(profile); };
  ctx.load_program_data = [&prg](CProfile& profile) { prg.LoadFromProfile(profile); };
  m_pPrgData = std::move(program);
  // The command environment keeps a raw pointer, so it has to be set again whenever m_pPrgData
  // changes owner, as ReleaseFamilies does too.
  CommandEnv().program = m_pPrgData.get();
  // The debugging information reads the target through the target I/O
  // object from the first load on; VarVal reads C variables through it.
  PdBindTarget(io, this, [&prg](uint32_t address, int& file, int32_t& row) {
    return prg.FindLineOfAddress(address, file, row, false);
  });
  ctx.variable_value = VariableValueText;

  m_pDebug1Command = std::make_unique<CDebug1Command>(ctx);
  m_pDebug2Command = std::make_unique<CDebug2Command>(ctx);
  SetCommandFamily(kFamilyDebug1, m_pDebug1Command.get());
  SetCommandFamily(kFamilyDebug2, m_pDebug2Command.get());
  m_pAssembler = std::make_unique<CAssemblerFamily>(*io, *this);
  SetCommandFamily(kFamilyAssembler, m_pAssembler.get());
  // Trace files name the program's symbols as the listings do.
  m_pDebug1Command->SetSymbolNames(m_pAssembler.get());
  CDebug1Command* debug1 = m_pDebug1Command.get();
  CDebug2Command* debug2 = m_pDebug2Command.get();
  // Both hooks hold raw family pointers and must be cleared before the families are destroyed.
  SetLoadRestoreHooks([debug1](int comparison) { debug1->RestoreHbpSet(comparison); },
                      [debug2](int comparison) { debug2->RestoreSbpSet(comparison); });
}

void CZemApp::ReleaseFamilies() {
  SetLoadRestoreHooks({}, {});
  // The line lookup bound here refers to the CPrgData that is destroyed further down, so it has to
  // go first.
  PdBindTarget(nullptr, nullptr, {});
  for (CommandFamilySlot slot : {kFamilyOther, kFamilyDebug1, kFamilyDebug2}) {
    SetCommandFamily(slot, nullptr);
  }
  if (m_pAssembler) SetCommandFamily(kFamilyAssembler, nullptr);
  m_pAssembler.reset();
  m_pDebug2Command.reset();
  m_pDebug1Command.reset();
  m_pOtherCommand.reset();
  // A context exists only after CreateFamilies, so a second release leaves m_pPrgData alone. The
  // context's program pointer is cleared before the assignment destroys the adapter.
  if (m_pFamilyContext) {
    m_pFamilyContext->program = nullptr;
    m_pPrgData = std::make_unique<CNullProgramData>();
    CommandEnv().program = m_pPrgData.get();
  }
  m_pFamilyContext.reset();
  // Goes after the context, whose batch field points to it.
  m_pBatchControl.reset();
}
