// The Save command's decision without the toolkit: whether a document is
// written at all, under which name, what stops it (a text not read exactly,
// a change another program made on disk, a read-only file, characters the
// code page lacks, a failed write) and which question or notice the user
// gets. An order from another program (the IDE's save before a build) is
// answered first: its questions and notices wait until the order has
// returned, and the answer is then "not saved".
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "editor/core/text_file.h"

namespace editor {

// The document when Save is chosen.
struct SaveFacts {
  bool modified = false;
  bool started_by_ide = false;
  std::string path;              // its file; empty before it has a name
  bool read_exactly = true;      // its text converts back to the bytes read
  bool changed_on_disk = false;  // another program changed the file since it was read or saved
};

enum class SaveNotice {
  kNotExact,          // the text was not read exactly: the file is not written over
  kNotRepresentable,  // characters the code page lacks: nothing written
  kFailed,            // the write failed: the old file is as it was
};

// What the window does for a save.
class ISaveHost {
 public:
  virtual ~ISaveHost() = default;
  // Asks for a name and writes the document there; true when written.
  virtual bool SaveAs() = 0;
  // The file changed on disk: true when the user will have it written over.
  virtual bool ConfirmOverwrite() = 0;
  // Writes the document to its file; WriteFollowUp judges the result.
  virtual bool WriteDocument(bool interactive) = 0;
  // The document is saved as the file on disk now is.
  virtual void KnowDisk() = 0;
  virtual void Notice(SaveNotice notice, const std::string& path, const std::string& error) = 0;
  // Runs `step` after the current order or event has returned.
  virtual void Later(std::function<void()> step) = 0;
};

// The Save command; `interactive` false for an order from another program.
// True when saved, or when there was nothing to write (an unchanged
// document in IDE mode).
bool RunSave(const SaveFacts& facts, bool interactive, ISaveHost& host);

// After a write of the document to `path`: true when saved. A read-only
// file is saved under another name.
bool WriteFollowUp(SaveResult result, const std::string& path, const std::string& error,
                   bool interactive, ISaveHost& host);

// What a document writes: the bytes of a file shown in the long-line view
// as they are, or the editing control's UTF-8 text converted back to the
// code page.
enum class SavedText { kFileBytes, kUtf8 };
SaveResult SaveDocumentText(const std::string& path, std::string_view text, SavedText form,
                            int code_page, std::string* error,
                            const FileWriter& writer = AtomicFileWrite);

}  // namespace editor
