// The word-space window's (ZEM) batch words over the application's batch
// runner: RUN starts its file in place of the current level, #WAIT and a
// compare mismatch set the running level's wait. The CWordBatch using it lives
// with the window (qorqnt_views_memory.cpp).
#pragma once

#include <string>
#include <vector>

#include "debugger/session/batch.h"
#include "debugger/windows/word_batch.h"

namespace debugger_front {

class BatchWordRunner : public dbgwin::IWordBatchRunner {
 public:
  explicit BatchWordRunner(CBatch& batch) : m_batch(batch) {}
  bool BatchRunning() override { return m_batch.Running(); }
  bool StartBatch(const std::string& file, const std::vector<std::string>& tokens) override {
    return m_batch.Push(false, file, tokens);
  }
  void EndAllBatches() override { m_batch.PopAll(); }
  void WaitTimed(uint32_t ms) override { m_batch.StartWait(kBatchWaitTime, ms); }
  void WaitForKey() override { m_batch.WaitForKey(); }

 private:
  CBatch& m_batch;
};

}  // namespace debugger_front
