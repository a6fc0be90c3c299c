// The batch stack of the application object as the batch words drive it.
// Header only: the application object wires its batch stack into the
// families through it.
#pragma once

#include "debugger/session/batch.h"
#include "debugger/families/family_context.h"

class CBatchControl : public IBatchControl {
 public:
  explicit CBatchControl(CBatch& batch) : batch_(batch) {}
  bool Push(bool nest, const std::string& file, const std::vector<std::string>& tokens) override {
    return batch_.Push(nest, file, tokens);
  }
  void Pop() override { batch_.Pop(); }
  int PopAll() override { return batch_.PopAll(); }
  bool StartWait(int kind, uint32_t timeoutMs) override { return batch_.StartWait(kind, timeoutMs); }
  bool WaitForKey() override { return batch_.WaitForKey(); }
  bool WaitForKeyOrTime(uint32_t timeoutMs) override { return batch_.WaitForKeyOrTime(timeoutMs); }

 private:
  CBatch& batch_;
};
