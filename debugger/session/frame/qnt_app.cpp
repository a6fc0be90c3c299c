/*
 * Registers the document templates: the base's first, then the ordered ids, skipping the USER one.
 */
#include "debugger/session/frame/qnt_app.h"

#include "debugger/session/frame/window_templates.h"

void CQntApp::RegisterDocTemplates() {
  CZemApp::RegisterDocTemplates();
  for (int id : WindowTemplateRegistrationOrder()) {
    if (id != kDocTemplateUser) Host().RegisterDocTemplate(id);
  }
}
