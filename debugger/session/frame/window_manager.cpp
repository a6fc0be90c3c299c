// The debugger windows as documents: numbers, titles, the window limit and
// the searches by name.
#include "debugger/session/frame/window_manager.h"

#include <algorithm>

#include "debugger/session/zem_app.h"
#include "debugger/windows/view_services.h"
#include "platform/text.h"

namespace {

// Keeps one document per open child frame and answers searches by title, kind and frame. A window
// enters the list in OpenWindow and leaves it in OnChildFrameClosing, whether the host or
// CloseWindow started the close; both changes make the application rebuild its view list. The
// searches walk the documents in the host's Z order, so the topmost match wins. Numbers, titles,
// the loading of saved state and the window limit are all left to RenumberWindowTitles, and a
// window has no title before that runs.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return platform::AsciiUpper(x) == platform::AsciiUpper(y);
         });
}

}  // namespace

CWindowManager::CWindowManager(IMdiHost& mdi, CZemApp* app, CProfile* profile)
    : m_mdi(mdi), m_pApp(app), m_pProfile(profile) {}

CWindowManager::~CWindowManager() = default;

// An unknown id is ignored, and a repeated one keeps its first place, so the search order does not
// change.
void CWindowManager::RegisterTemplate(int id) {
  const WindowTemplate* tmpl = WindowTemplateById(id);
  if (tmpl == nullptr) return;
  if (std::find(m_templates.begin(), m_templates.end(), tmpl) != m_templates.end()) return;
  m_templates.push_back(tmpl);
}

void CWindowManager::ListChanged() {
  if (m_pApp != nullptr) m_pApp->RebuildViewList();
}

CDocBas* CWindowManager::OpenWindow(const WindowTemplate& tmpl) {
  // The host goes first, so a refused frame leaves neither a document nor a rebuilt list.
  const OpenedChild child = m_mdi.OpenChildFrame(tmpl);
  if (child.frame == nullptr) return nullptr;
  auto doc = std::make_unique<CDocBas>();
  doc->tmpl = &tmpl;
  doc->frame = child.frame;
  doc->view = child.view;
  CDocBas* result = doc.get();
  // The list owns the document and `result` only points to it; the pointer is dead once the window
  // closes.
  m_docs.push_back(std::move(doc));
  ListChanged();
  return result;
}

void CWindowManager::CloseWindow(CDocBas& doc) {
  // Copied out because the host may report the close during the next call, which deletes `doc`.
  const FrameHandle frame = doc.frame;
  m_mdi.DestroyChildFrame(frame);
  // A host that did not report the frame still loses the document here.
  if (DocumentOf(frame) != nullptr) OnChildFrameClosing(frame);
}

// Ends because each CloseWindow removes its document, with or without a report from the host. The
// newest window goes first.
void CWindowManager::CloseAllWindows() {
  while (!m_docs.empty()) CloseWindow(*m_docs.back());
}

void CWindowManager::OnChildFrameClosing(FrameHandle frame) {
  auto it = std::find_if(m_docs.begin(), m_docs.end(),
                         [frame](const auto& doc) { return doc->frame == frame; });
  // A frame reported twice, or one that was never opened here, is ignored.
  if (it == m_docs.end()) return;
  // Read before the erase, which frees the document holding the pointer.
  CViewBas* view = (*it)->view;
  // Erased before the application is told, so a list rebuilt by the calls below no longer contains
  // this window.
  m_docs.erase(it);
  if (m_pApp != nullptr && view != nullptr) m_pApp->ViewDestroyed(view);
  ListChanged();
}

CDocBas* CWindowManager::DocumentOf(FrameHandle frame) {
  for (const auto& doc : m_docs) {
    if (doc->frame == frame) return doc.get();
  }
  return nullptr;
}

std::vector<CDocBas*> CWindowManager::DocumentsTopFirst() {
  std::vector<CDocBas*> docs;
  for (FrameHandle frame : m_mdi.ChildFramesTopFirst()) {
    CDocBas* doc = DocumentOf(frame);
    // Skips frames that are not ours and any frame the host lists twice.
    if (doc != nullptr && std::find(docs.begin(), docs.end(), doc) == docs.end())
      docs.push_back(doc);
  }
  // Documents the host does not list (yet) go to the bottom.
  for (const auto& doc : m_docs) {
    // Each document therefore appears exactly once, and the result is empty only when no window is
    // open.
    if (std::find(docs.begin(), docs.end(), doc.get()) == docs.end()) docs.push_back(doc.get());
  }
  return docs;
}

const WindowTemplate* CWindowManager::FindWindowTemplate(const std::string& name) {
  for (const WindowTemplate* tmpl : m_templates) {
    if (!SameIgnoringCase(tmpl->kind, name)) continue;
    // Asks by template, not by title, so a window that has not been numbered yet counts as open.
    const bool open = std::any_of(m_docs.begin(), m_docs.end(),
                                  [tmpl](const auto& doc) { return doc->tmpl == tmpl; });
    if (tmpl->Numbered() || !open) return tmpl;
  }
  return nullptr;
}

const WindowTemplate* CWindowManager::FindTemplateByName(const std::string& name) {
  for (const WindowTemplate* tmpl : m_templates) {
    if (SameIgnoringCase(tmpl->kind, name)) return tmpl;
  }
  return nullptr;
}

CDocBas* CWindowManager::FindOpenWindow(const std::string& name) {
  // Z order ranks above the kind of match: with CODE:2 above CODE:1, the name "CODE" gives CODE:2
  // by its kind, although CODE:1 would match by title.
  for (CDocBas* doc : DocumentsTopFirst()) {
    if (SameIgnoringCase(doc->title, name) || SameIgnoringCase(doc->title, name + ":1") ||
        SameIgnoringCase(doc->tmpl->kind, name)) {
      return doc;
    }
  }
  return nullptr;
}

std::vector<FrameEntry> CWindowManager::FramesTopFirst() {
  std::vector<FrameEntry> frames;
  for (CDocBas* doc : DocumentsTopFirst()) {
    frames.push_back({doc->frame, doc->tmpl->IsForm(), doc->view, doc});
  }
  return frames;
}

void CWindowManager::RenumberWindowTitles() {
  for (const WindowTemplate* tmpl : m_templates) {
    std::vector<CDocBas*> docs;
    for (const auto& doc : m_docs) {
      if (doc->tmpl == tmpl) docs.push_back(doc.get());
    }
    // New windows carry 9999 and so sort behind the numbered ones, and the stable sort keeps
    // several new ones in opening order. With 1 and 3 left and one new window, the numbers become
    // 1, 2 and 3.
    std::stable_sort(docs.begin(), docs.end(),
                     [](const CDocBas* a, const CDocBas* b) { return a->number < b->number; });
    int number = 1;
    for (CDocBas* doc : docs) {
      doc->number = number++;
      const std::string title = tmpl->Title(doc->number);
      // The host is called only for a real change, so renumbering an unchanged list sets no
      // titles.
      if (title != doc->title) {
        doc->title = title;
        m_mdi.SetChildTitle(doc->frame, title);
      }
      // The mark goes even without a view or profile, and before the load, so a window's state is
      // loaded at most once and under its first title.
      if (doc->is_new) {
        doc->is_new = false;
        // Each window's settings live under its title (CODE:2, ...).
        if (doc->view != nullptr && m_pProfile != nullptr) doc->view->LoadState(title, *m_pProfile);
      }
    }
  }
  // Runs after the numbering. The list is fetched anew each time because the close has just
  // deleted a document, and it cannot be empty while more than 30 are open. Documents the host
  // does not list stand last and are closed first.
  while (m_docs.size() > static_cast<size_t>(kMaxOpenWindows)) {
    CloseWindow(*DocumentsTopFirst().back());
  }
}

void CWindowManager::BringFrameToTop(FrameHandle frame) { m_mdi.BringChildToTop(frame, false); }
