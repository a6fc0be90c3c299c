/*
 * Connects the debugger windows to the running application, which is looked up through a hook on
 * each call instead of being stored. Window events, status text and key polls are forwarded to
 * that application, and do nothing or fall back when it is absent. Context() gathers the current
 * target I/O and program, and the watch and drop services, created on first need, are built on it.
 * SetHooks must run before forwarding can work.
 */
#include "debugger/app/qorqnt_services.h"

#include <wx/utils.h>

#include "debugger/session/program_data_adapter.h"
#include "debugger/session/app_host.h"
#include "debugger/session/zem_app.h"
#include "debugger/command/ui_services.h"
#include "debugger/target/cio.h"
#include "debugger/windows/drop_data.h"
#include "debugger/windows/view_bas.h"

namespace qorqnt {

QorQntServices& TheServices() {
  static QorQntServices services;
  return services;
}

void QorQntServices::SetHooks(std::function<CZemApp*()> app, std::function<void(::CViewBas*)> closeFrame) {
  m_app = std::move(app);
  m_closeFrame = std::move(closeFrame);
}

::CViewBas* QorQntServices::ViewOf(const void* sender) {
  // An unset hook counts as no application, so calls before start-up end here with null.
  CZemApp* app = m_app ? m_app() : nullptr;
  if (app == nullptr || sender == nullptr) return nullptr;
  for (::CViewBas* view : app->m_views) {
    auto* v = dynamic_cast<dbgwin::CViewBas*>(view);
    if (v == nullptr) continue;
    // Addresses are compared as untyped pointers, so a sender must pass its dbgwin::CViewBas or
    // pane pointer; a pointer to another base subobject might not match.
    if (static_cast<const void*>(v) == sender || static_cast<const void*>(v->Pane()) == sender) return view;
  }
  return nullptr;
}

void QorQntServices::PostNotify(int code, intptr_t lParam, const void* sender) {
  // An unknown or null sender gives a null view here, so no view is named as the sender.
  if (CZemApp* app = m_app ? m_app() : nullptr) app->Notify(code, lParam, false, ViewOf(sender));
}

void QorQntServices::SendNotify(int code, intptr_t lParam) {
  if (CZemApp* app = m_app ? m_app() : nullptr) app->Notify(code, lParam, true);
}

void QorQntServices::StatusText(const std::string& text) {
  if (CZemApp* app = m_app ? m_app() : nullptr) app->SetStatusText(text);
}

void QorQntServices::Beep() {
  if (CZemApp* app = m_app ? m_app() : nullptr) {
    app->Host().Ui().Beep();
  } else {
    wxBell();
  }
}

bool QorQntServices::ControlKeyDown() { return wxGetKeyState(WXK_CONTROL); }

bool QorQntServices::CheckAbortKey() {
  CZemApp* app = m_app ? m_app() : nullptr;
  return app != nullptr && app->Host().Ui().PollKeyDown();
}

void QorQntServices::CloseFrame(const void* view) {
  if (::CViewBas* v = ViewOf(view); v != nullptr && m_closeFrame) m_closeFrame(v);
}

dbgwin::DebugContext QorQntServices::Context() {
  dbgwin::DebugContext context;
  context.services = this;
  CZemApp* app = m_app ? m_app() : nullptr;
  if (app == nullptr) return context;
  if (app->m_pIo) context.io = app->m_pIo->Io();
  // The program stays null unless the loaded data is a CPrgDataAdapter, so callers must test both
  // pointers.
  if (auto* adapter = dynamic_cast<CPrgDataAdapter*>(app->m_pPrgData.get())) context.program = &adapter->Program();
  return context;
}

dbgwin::ProgramFacts QorQntServices::Facts() {
  dbgwin::ProgramFacts facts;
  // The callbacks fetch the context on every call, so a watch service made once still sees a
  // program loaded later.
  facts.programId = [this](std::string& id) {
    const dbgwin::DebugContext c = Context();
    return c.program != nullptr && c.program->GetProgramId(id);
  };
  facts.sourceFiles = [this] {
    std::vector<std::string> names;
    const dbgwin::DebugContext c = Context();
    if (c.program == nullptr) return names;
    for (size_t i = 0; i < c.program->SourceFileCount(); ++i) names.push_back(c.program->GetSourceFileName(i));
    return names;
  };
  return facts;
}

dbgwin::IWatchProgram& QorQntServices::WatchProgram() {
  if (!m_watch) m_watch = std::make_unique<dbgwin::ElfWatchProgram>(Facts());
  return *m_watch;
}

dbgwin::ICWatchProgram& QorQntServices::CWatchProgram() {
  if (!m_cwatch) {
    m_cwatch = std::make_unique<dbgwin::PdCWatchProgram>(Context().io, Facts(), [this] { return StoppedPc(); });
  }
  return *m_cwatch;
}

// A stopped target at 0x1000 gives 4096; no application, no target, a running target or a failed
// read all give -1.
int32_t QorQntServices::StoppedPc() {
  CZemApp* app = m_app ? m_app() : nullptr;
  if (app == nullptr || !app->m_pIo) return -1;
  if (!app->m_pIo->ReadRunState().Stopped()) return -1;
  uint32_t value = 0;
  return app->m_pIo->ReadPc(value) ? static_cast<int32_t>(value) : -1;
}

void QorQntServices::InstallDropServices() {
  if (m_drop) return;
  CIo* io = Context().io;
  // Without a target m_drop stays empty, so a later call tries again.
  if (io == nullptr) return;
  m_drop = std::make_unique<dbgwin::ProgramDropServices>(*io, [this] { return StoppedPc(); });
  dbgwin::SetDropServices(m_drop.get());
}

QorQntServices::~QorQntServices() {
  // The registered pointer is raw, so it is cleared before m_drop is destroyed after this body.
  if (m_drop) dbgwin::SetDropServices(nullptr);
}

}  // namespace qorqnt
