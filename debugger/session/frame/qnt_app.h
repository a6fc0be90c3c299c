// CQntApp: the debugger's application object with every window kind. The
// base registers the USER template; the debugger adds the others in the
// order its searches by kind rely on.
#pragma once

#include "debugger/session/zem_app.h"

class CQntApp : public CZemApp {
 public:
  using CZemApp::CZemApp;
  void RegisterDocTemplates() override;
};
