/*
 * Picks a simulator or hardware back end, then sets up either kind through the same steps before
 * handing its ownership to the returned target.
 */
#include "debugger/app/target_factory.h"

#include "debugger/session/cio_target.h"
#include "debugger/session/ext_if.h"
#include "debugger/session/zem_app.h"
#include "debugger/command/console.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/target/hw/io_x.h"
#include "debugger/target/sim/io_y.h"

namespace debugger_front {

// A host that is not a CZemApp still gets the simulator, only without a default profile; hardware
// needs the app's settings, so there the result is null.
std::unique_ptr<ITargetIo> MakeTarget(bool emulation, IoHost& host) {
  CZemApp* app = dynamic_cast<CZemApp*>(&host);
  std::unique_ptr<CIo> io;
  if (emulation) {
    auto sim = std::make_unique<CIoY>();
    // Passed as an argument to "%s", a percent sign in the text is not read as a format.
    sim->SetConsolePrinter([](const std::string& text) { ::PrintConsole("%s", text.c_str()); });
    sim->SetTraceLog(
        [](int level, const std::string& line) { ::DebugTrace(level, "%s", line.c_str()); });
    io = std::move(sim);
  } else {
    // The adapter's library and device come from the settings (DRIVER).
    if (app == nullptr || !app->m_pIniInfo) return nullptr;
    io = MakeHardwareBackEnd(*app->m_pIniInfo);
  }
  if (!io) return nullptr;
  io->SetChipTables(&TheChipTables());
  io->SetHost(&host);
  if (app != nullptr) io->SetDefaultProfile(app->m_pProfile.get());
  return std::make_unique<CIoTarget>(std::move(io));
}

// Takes the app from TheZemApp(), not from a host argument; without one the result is null.
std::unique_ptr<CExtIf> MakeExternalInterface(int version) {
  CZemApp* app = TheZemApp();
  return app != nullptr ? CreateExtIf(version, *app) : nullptr;
}

}  // namespace debugger_front
