// The debugger windows as documents of templates: which window is which
// kind, its number and title, the 30-window limit and the searches the
// WINdow words and the layout use. It is the application's window system
// (IWindowSystem) over the MDI client of the host (IMdiHost); the host
// reports every child frame that goes through OnChildFrameClosing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "debugger/session/window_system.h"
#include "debugger/session/frame/frame_host.h"
#include "debugger/session/frame/window_templates.h"

class CProfile;
class CZemApp;

// One open window: the document of a template, shown in one child frame.
struct CDocBas {
  const WindowTemplate* tmpl = nullptr;
  FrameHandle frame = nullptr;
  CViewBas* view = nullptr;
  int number = 9999;   // a new window sorts after the open ones
  bool is_new = true;  // its saved state is not loaded yet
  std::string title;
};

class CWindowManager : public IWindowSystem {
 public:
  // `app` is told when the window list changes; `profile` gives the views
  // their saved state (the default profile).
  CWindowManager(IMdiHost& mdi, CZemApp* app, CProfile* profile);
  ~CWindowManager() override;

  // Makes template `id` available; registration order is search order.
  void RegisterTemplate(int id);
  const std::vector<const WindowTemplate*>& Templates() const { return m_templates; }
  IMdiHost& Host() { return m_mdi; }

  // Opens a new window of the template, visible; null when the host could
  // not make it. The view list is rebuilt.
  CDocBas* OpenWindow(const WindowTemplate& tmpl);
  // Destroys the window's frame (the host reports it back).
  void CloseWindow(CDocBas& doc);
  // Closes every window without asking.
  void CloseAllWindows();
  // The host is destroying a child frame; its view is still alive.
  void OnChildFrameClosing(FrameHandle frame);

  // The open windows in Z order, topmost first.
  std::vector<CDocBas*> DocumentsTopFirst();
  CDocBas* DocumentOf(FrameHandle frame);

  // The first template, in registration order, whose kind equals `name`
  // (ignoring case) and of which another window may open: numbered, or
  // with no window open.
  const WindowTemplate* FindWindowTemplate(const std::string& name);
  // The first template whose kind equals `name`, ignoring case.
  const WindowTemplate* FindTemplateByName(const std::string& name);
  // The topmost open window whose title is `name` or `name` + ":1", or
  // whose kind is `name`, ignoring case.
  CDocBas* FindOpenWindow(const std::string& name);

  // ---- IWindowSystem
  std::vector<FrameEntry> FramesTopFirst() override;
  // Numbers the windows of each template 1..n by their numbers, sets the
  // titles, loads the saved state of new windows, and closes the
  // bottom-most window while more than 30 are open.
  void RenumberWindowTitles() override;
  void BringFrameToTop(FrameHandle frame) override;

 private:
  void ListChanged();

  IMdiHost& m_mdi;
  CZemApp* m_pApp;
  CProfile* m_pProfile;
  std::vector<const WindowTemplate*> m_templates;
  std::vector<std::unique_ptr<CDocBas>> m_docs;  // in opening order
};
