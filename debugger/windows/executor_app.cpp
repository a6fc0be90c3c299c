/*
 * Hands command lines to the global ExecuteCommand; without the "::" the method would call itself.
 */
#include "debugger/windows/executor_app.h"

#include "debugger/command/executor.h"

namespace dbgwin {

void ExecutorWindowApp::ExecuteCommand(const std::string& line) { ::ExecuteCommand(line); }

}  // namespace dbgwin
