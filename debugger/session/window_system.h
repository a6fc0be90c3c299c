// The debugger's child frames as the core sees them: the open frames in Z
// order, topmost first, each with its view and document. The window layer
// (our own MDI client) implements it; the headless host fakes it.
#pragma once

#include <vector>

class CViewBas;

// Frames and documents are opaque to the core: compared, never entered.
using FrameHandle = const void*;
using DocumentHandle = const void*;

struct FrameEntry {
  FrameHandle frame = nullptr;
  bool is_form = false;        // a form-type frame (trigger, mask, breakpoint, watch-point forms)
  CViewBas* view = nullptr;    // the frame's topmost child window
  DocumentHandle document = nullptr;
};

class IWindowSystem {
 public:
  virtual ~IWindowSystem() = default;
  virtual std::vector<FrameEntry> FramesTopFirst() = 0;
  // Renumbers the window titles after the window count changed.
  virtual void RenumberWindowTitles() = 0;
  virtual void BringFrameToTop(FrameHandle frame) = 0;
};
