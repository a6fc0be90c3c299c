// The fixture of the code-row and source-file tests: the simulator as the
// target, the test chips, a program object whose settings a test can
// change, and helpers that write synthetic programs and run the row build.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "debugger/core/settings/profile.h"
#include "debugger/program/prg_data.h"
#include "debugger/program/tests/program_fixtures.h"
#include "debugger/target/sim/io_y.h"
#include "testing/temp_folder.h"

// The simulator with its memory state known, as the flash handling at open
// leaves it, so that data writes reach it. With `countsFetches` off it
// answers the execution counts as a back end that keeps none (the adapter).
class KnownMemorySim : public CIoY {
 public:
  KnownMemorySim() : CIoY(Pacing::kManual) {}
  void KnowMemory() { m_flash.dwMemoryState = 2; }
  uint32_t ReadExecCounter(uint32_t address) override {
    return countsFetches ? CIoY::ReadExecCounter(address) : CIo::ReadExecCounter(address);
  }
  bool countsFetches = true;
};

class RowsTest : public testing::Test {
 protected:
  void SetUp() override {
    chips_ = TestChipTables();
    io_ = std::make_unique<KnownMemorySim>();
    io_->SetChipTables(&chips_);
    ASSERT_EQ(io_->OpenZem(0, 0), 1);
    io_->KnowMemory();
    profile_.Open(folder_.File("default.zpf"), true, false);
    Make();
  }
  void TearDown() override {
    prg_.reset();
    io_->CloseZem();
  }
  void Make() {
    prg_ = std::make_unique<CPrgData>(io_.get(), &chips_, &profile_, &host_, settings_);
  }
  std::string WriteProgram(const std::string& name, const SyntheticProgram& p) {
    const std::vector<uint8_t> image = p.Build();
    const std::string path = folder_.File(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    return path;
  }
  // Runs the row build to its end; the number of idle calls it took.
  int BuildRows() {
    int calls = 1;
    while (prg_->OnIdle()) ++calls;
    return calls;
  }
  std::string RowText(int file, int32_t row, bool mixed = false) {
    std::string text;
    prg_->GetLineText(file, row, mixed, text);
    return text;
  }
  int CountEvents(NotifyCode code) const {
    int n = 0;
    for (const HostEvent& e : host_.events) n += e.code == code;
    return n;
  }

  testing_support::TempFolder folder_;
  ChipTables chips_;
  std::unique_ptr<KnownMemorySim> io_;
  CProfile profile_;
  RecordingProgramHost host_;
  ProgramSettings settings_;
  std::unique_ptr<CPrgData> prg_;
};
