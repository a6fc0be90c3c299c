/*
 * Decides what a save does and leaves the acts themselves to the host. RunSave asks in turn
 * whether there is anything to write, a file name, a text that was read exactly and an unchanged
 * file on disk, and only then has the host write. WriteFollowUp turns the result of a write into
 * the answer.
 */
#include "editor/core/document_save.h"

#include "editor/core/editor_orders.h"

namespace editor {

namespace {

// A notice now, or once the order has returned.
void Tell(ISaveHost& host, bool interactive, SaveNotice notice, const std::string& path,
          const std::string& error) {
  if (interactive) {
    host.Notice(notice, path, error);
  } else {
    // Path and error are copied because the caller's strings may be gone when the step runs; the
    // host is held by reference and must still exist then.
    host.Later([&host, notice, path, error] { host.Notice(notice, path, error); });
  }
}

}  // namespace

bool RunSave(const SaveFacts& facts, bool interactive, ISaveHost& host) {
  if (!SaveWrites(facts.modified, facts.started_by_ide)) return true;
  if (facts.path.empty()) {
    if (!interactive) {
      host.Later([&host] { host.SaveAs(); });
      return false;
    }
    return host.SaveAs();
  }
  if (!facts.read_exactly) {
    Tell(host, interactive, SaveNotice::kNotExact, facts.path, "");
    return false;
  }
  if (facts.changed_on_disk) {
    // Asked after the caller has had its answer.
    if (!interactive) {
      host.Later([&host] {
        // The order has been answered by now, so the write may ask and tell at once.
        if (host.ConfirmOverwrite() && host.WriteDocument(true)) host.KnowDisk();
      });
      return false;
    }
    if (!host.ConfirmOverwrite()) return false;
  }
  if (!host.WriteDocument(interactive)) return false;
  // Without this the editor's own write would later look like another program's change.
  host.KnowDisk();
  return true;
}

bool WriteFollowUp(SaveResult result, const std::string& path, const std::string& error,
                   bool interactive, ISaveHost& host) {
  switch (result) {
    case SaveResult::kSaved:
      return true;
    case SaveResult::kReadOnly:
      if (interactive) return host.SaveAs();
      host.Later([&host] { host.SaveAs(); });
      return false;
    case SaveResult::kNotRepresentable:
      Tell(host, interactive, SaveNotice::kNotRepresentable, path, error);
      return false;
    default:
      Tell(host, interactive, SaveNotice::kFailed, path, error);
      return false;
  }
}

SaveResult SaveDocumentText(const std::string& path, std::string_view text, SavedText form,
                            int code_page, std::string* error, const FileWriter& writer) {
  if (form == SavedText::kFileBytes) return SaveFileBytes(path, text, error, writer);
  return SaveTextFile(path, text, code_page, error, writer);
}

}  // namespace editor
