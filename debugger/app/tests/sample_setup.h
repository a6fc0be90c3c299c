// What the debugger's program tests start it from: the sample chip's
// description and the counter program, the settings in a folder of the
// test's own.
#pragma once

#include <string>

#include "testing/debugger_setup.h"
#include "testing/temp_folder.h"

namespace qorqnt_tests {

inline testing_support::DebuggerSetup SampleSetup(const std::string& settings) {
  return testing_support::DebuggerSetup::Of(QENTRA_COUNTER_ELF, QENTRA_SAMPLE_ZLD, settings);
}

// QorQnt's: on the simulator, `batch` run at the start.
inline testing_support::DebuggerSetup SimulatorSetup(const testing_support::TempFolder& folder,
                                                     const std::string& batch) {
  return testing_support::DebuggerSetup::OnSimulator(folder, QENTRA_COUNTER_ELF, QENTRA_SAMPLE_ZLD,
                                                     batch);
}

}  // namespace qorqnt_tests
