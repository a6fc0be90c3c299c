// What the command language needs from the user interface: the standard file
// dialogs, the error and confirmation boxes, the beep, the wait cursor and the
// key poll of long commands. The wx front end implements it; tests fake it.
#pragma once

#include <string>

enum class FileDialogKind {
  kOpen,    // the file must exist; read-only box hidden
  kSaveAs,  // asks before overwriting; read-only box hidden
};

// A box text with its line breaks as "\n": a "\r" or "\r\n" of a message
// written for the Windows message box breaks the line there too.
inline std::string LineBreaksOf(const std::string& text) {
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      lines += '\n';
    }
  }
  return lines;
}

class IUiServices {
 public:
  virtual ~IUiServices() = default;

  // A standard file dialog owned by the main window, starting in the current
  // folder, with the command's default extension and filter
  // ("text|pattern|...||"). True with the chosen full path on OK.
  virtual bool ShowFileDialog(FileDialogKind kind, const std::string& default_ext,
                              const std::string& filter, std::string& path) = 0;

  // The error box (dialog 11000, caption "ERROR"). A modal box waits for OK;
  // a modeless one stays open and owns itself, so several may be open.
  virtual void ShowErrorDialog(int code, const std::string& text, bool modal) = 0;
  // The confirmation box (dialog 11001, caption "CONFIRMATION"), modal. True
  // only when it ended with OK (Cancel, Esc and the close box give false).
  virtual bool ShowConfirmation(int code, const std::string& text) = 0;
  // A modal information box with OK: a notice, not an error. A "\r" in the
  // text breaks the line. Hosts without a box of their own use the error
  // box.
  virtual void ShowInformation(const std::string& text) { ShowErrorDialog(0, text, true); }

  virtual void Beep() = 0;  // the system's exclamation sound

  // Removes one key-down waiting for the user-interface thread; true when
  // there was one. Other input (mouse clicks) does not count.
  virtual bool PollKeyDown() = 0;

  // Nested pairs; the wait cursor shows while at least one pair is open.
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
};
