/*
 * Adds the window templates to the host after the base class's, skipping kDocTemplateUser.
 */
#include "debugger/core/frame/qnt_app.h"

#include "debugger/core/frame/window_templates.h"

void CQntApp::RegisterDocTemplates() {
  CZemApp::RegisterDocTemplates();
  for (int id : WindowTemplateRegistrationOrder()) {
    if (id != kDocTemplateUser) Host().RegisterDocTemplate(id);
  }
}
