/*
 * Starts programs and finds their windows again later. Launches go through Start; StartScrivo
 * keeps the process in editors_, while the external editor and the launcher are let go. Later
 * calls drop ended processes from that list and match the rest to desktop windows by process id.
 * The debugger is not in the list and is recognised by its window class and its ancestry. Without
 * a desktop no window is found, so the window steps fall away.
 */
#include "ide/core/program_steering.h"

#include <unistd.h>

#include "debugger/command/command_text.h"
#include "ide/core/ide_paths.h"
#include "ide/core/ide_resources.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace ide {
namespace {

// Takes a new process list on each call, so the answer reflects the present state; 0 means the
// process is no longer listed.
pid_t ParentFromProcessList(pid_t pid) {
  for (const platform::ProcessInfo& p : platform::ListProcesses()) {
    if (p.pid == pid) return p.ppid;
  }
  return 0;
}

}  // namespace

std::string ExpandEditorParameter(const IdeSettings& settings, const std::string& full_path,
                                  int line) {
  if (!settings.editor_user_define || line <= 0) return "\"" + full_path + "\"";
  std::string out;
  const std::string& f = settings.editor_parameter;
  for (size_t i = 0; i < f.size(); ++i) {
    // A '%' at the very end has no character after it and is copied as it is.
    if (f[i] != '%' || i + 1 >= f.size()) {
      out += f[i];
      continue;
    }
    const char next = f[++i];
    out += (next == 'F' || next == 'f') ? full_path : std::to_string(line);
  }
  return out;
}

// Quotes may begin inside a word: a"b c"d becomes the one word ab cd. The in_word flag is separate
// from the text so that "" still yields an empty word, while a run of blanks yields none. An
// unclosed quote takes in the rest of the text.
std::vector<std::string> SplitCommandWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

// Only the file name is sent, without its folder.
std::optional<std::string> SourceLineRequest(const std::string& file, int line) {
  std::string token;
  if (!QuoteCommandToken(platform::FileNameOf(file), token)) return std::nullopt;
  return "@SOURCELINE " + token + " " + std::to_string(line);
}

ProgramSteering::ProgramSteering(IdeSettings settings, platform::Desktop* desktop,
                                 std::vector<std::string> env, Host host,
                                 std::function<pid_t(pid_t)> parent_of)
    : settings_(std::move(settings)),
      desktop_(desktop),
      env_(std::move(env)),
      host_(std::move(host)),
      parent_of_(parent_of ? std::move(parent_of) : ParentFromProcessList) {}

ProgramSteering::~ProgramSteering() = default;

bool ProgramSteering::Start(const std::vector<std::string>& argv, const std::string& cwd,
                            std::unique_ptr<platform::Process>* keep, std::string* error) {
  platform::ProcessOptions o;
  o.argv = argv;
  o.cwd = cwd;
  o.env = env_;
  // The programs are windows of their own: they inherit no stream of the IDE.
  o.in = o.out = o.err = platform::StreamMode::kNull;
  auto process = std::make_unique<platform::Process>();
  if (!process->Start(o, error)) return false;
  // An untracked process is reaped in the background when it ends.
  if (keep) *keep = std::move(process);
  return true;
}

// Gives the go-ahead only; the file is not created here. Anything but Yes counts as a refusal, and
// so does a host without an ask function.
bool ProgramSteering::Confirm(const std::string& full_path, bool create) {
  if (!create || platform::FileExists(full_path)) return true;
  return host_.ask && host_.ask("File doen not exist. Create new file?\n" + full_path, false) ==
                          Answer::kYes;
}

// Tries the routes in order: the debugger, the external editor, an editor already open on the
// file, a new editor. A debugger request without a positive line falls through to the editors.
// Declining to create the file returns true, since that is the user's choice and not an error.
bool ProgramSteering::OpenSourceFile(const std::string& file, int line, bool create,
                                     bool to_debugger, bool external) {
  if (to_debugger && line > 0) {
    const platform::WindowHandle debugger = FindOwnDebuggerWindow();
    std::optional<std::string> request = SourceLineRequest(file, line);
    if (!debugger || !request || !desktop_) {
      if (host_.beep) host_.beep();
      return false;
    }
    // Makes the terminating zero part of the string's size, so it travels with the data.
    request->push_back('\0');
    desktop_->SendCopyData(debugger, 0, 0, *request, 5000);
    return true;
  }
  if (external || settings_.editor_default) return StartExternalEditor(file, line, create);
  if (!Confirm(NormalisePath(file), create)) return true;
  PruneDeadEditors();
  if (const platform::WindowHandle w = FindEditorWindow(file)) {
    // The editor comes to the front as it is, then moves to the line.
    if (desktop_) desktop_->PostMessage(w, platform::kWmSysCommand, platform::kScRestore, 0);
    if (desktop_ && line != 0) {
      const uint32_t cursor_line = desktop_->RegisterWindowMessage("ScrivoCursorLine");
      if (cursor_line) desktop_->PostMessage(w, cursor_line, static_cast<uint64_t>(line), 0);
    }
    return true;
  }
  std::vector<std::string> options;
  if (line < 0) options = {"/ReadOnly"};
  if (line > 0) options = {"/Line:" + std::to_string(line)};
  options.push_back("/IDE");
  StartScrivo(platform::JoinPath(settings_.tool_folder, "Scrivo"), options, file);
  return true;
}

bool ProgramSteering::StartExternalEditor(const std::string& file, int line, bool create) {
  const std::string full = NormalisePath(file);
  if (!Confirm(full, create)) return true;
  // The editor's name stays one argument even with blanks in it; only the parameter text is split
  // into words.
  std::vector<std::string> argv{settings_.editor_name};
  for (std::string& word : SplitCommandWords(ExpandEditorParameter(settings_, full, line)))
    argv.push_back(std::move(word));
  std::string error;
  if (!Start(argv, "", nullptr, &error)) {
    if (host_.message) host_.message(Text(kStrFailStartEditor) + "\n" + settings_.editor_name);
    return false;
  }
  return true;
}

bool ProgramSteering::StartScrivo(const std::string& program,
                                  const std::vector<std::string>& options,
                                  const std::string& file) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(file);
  Editor editor;
  editor.file = file;
  std::string error;
  if (!Start(argv, "", &editor.process, &error)) {
    if (host_.message) host_.message(Text(kStrCreateProcessFail) + "\n" + program);
    return false;
  }
  // Added only after a successful start, so each entry in editors_ owns a process.
  // PruneDeadEditors and WindowOf dereference it without a check.
  editors_.push_back(std::move(editor));
  return true;
}

bool ProgramSteering::OpenWithChipEditor(const std::string& program, const std::string& chip_type,
                                         const std::string& file) {
  PruneDeadEditors();
  if (const platform::WindowHandle w = FindEditorWindow(file)) {
    if (desktop_) desktop_->PostMessage(w, platform::kWmSysCommand, platform::kScRestore, 0);
    return true;
  }
  return StartScrivo(program, {"/IDE", "/TD" + chip_type}, file);
}

void ProgramSteering::PruneDeadEditors() {
  // Runs from the back so that an erase does not shift entries still to be visited. With three
  // editors i takes 2, 1, 0, and the test before the decrement ends the loop without using a
  // wrapped index.
  for (size_t i = editors_.size(); i-- > 0;) {
    if (!editors_[i].process->Running()) editors_.erase(editors_.begin() + static_cast<long>(i));
  }
}

// Prefers the process's window whose title contains the file name, ignoring ASCII case. If no
// title matches, the last window seen of that process is the answer, and 0 if it has none. The
// search stops at the first match, so a later dialog of the same process does not replace it.
platform::WindowHandle ProgramSteering::WindowOf(Editor& editor) {
  editor.window = 0;
  if (!desktop_) return 0;
  const std::string name = platform::ToUpperAscii(platform::FileNameOf(editor.file));
  for (const platform::WindowInfo& w : desktop_->EnumWindows()) {
    if (w.pid != editor.process->Pid()) continue;
    editor.window = w.handle;
    if (platform::ToUpperAscii(w.title.substr(0, 255)).find(name) != std::string::npos) break;
  }
  return editor.window;
}

// Compares normalised paths, so two spellings of one path meet while equal names in different
// folders stay apart. The result is also 0 when the editor runs but has no window.
platform::WindowHandle ProgramSteering::FindEditorWindow(const std::string& file) {
  const std::string full = NormalisePath(file);
  for (Editor& editor : editors_) {
    if (NormalisePath(editor.file) != full || !editor.process->Running()) continue;
    if (const platform::WindowHandle w = WindowOf(editor)) return w;
  }
  return 0;
}

void ProgramSteering::SaveAllEditors() {
  PruneDeadEditors();
  for (Editor& editor : editors_) {
    // A window found here implies that desktop_ is set, because WindowOf returns 0 without it.
    if (const platform::WindowHandle w = WindowOf(editor))
      desktop_->SendMessage(w, platform::kWmCommand, kCmdFileSave, 0, 2000);
  }
}

void ProgramSteering::CloseAllEditors() {
  PruneDeadEditors();
  for (Editor& editor : editors_) {
    if (const platform::WindowHandle w = WindowOf(editor))
      desktop_->PostMessage(w, platform::kWmSysCommand, platform::kScClose, 0);
  }
  // The close requests are only posted, and the list is emptied without waiting. An editor that
  // stays open is no longer tracked, so FindEditorWindow will not find it again.
  editors_.clear();
}

// Example: for "Start.cmd" in /p, where the disk holds start.CMD, the exact test fails on a
// case-sensitive file system and the search returns "start.CMD". A batch given without a slash
// comes back as a bare name, otherwise as the found path.
std::string ProgramSteering::ExistingBatch(const std::string& batch, const std::string& folder,
                                           const std::string& project_batch) {
  // The debugger refuses a batch file it did not pick from the user's hand
  // when another user may have planted it; such a file is passed over here
  // too, so that the project's own batch file runs in its place.
  auto fit = [](const std::string& path) {
    return platform::IsRegularFile(path) && !platform::PlacedByAnotherUser(path);
  };
  if (!batch.empty()) {
    const std::string full = batch.front() == '/' || folder.empty() ? batch : platform::JoinPath(folder, batch);
    if (fit(full)) return batch;
    // A bare name with no folder is looked for in the current folder.
    const std::string in = platform::FolderOf(full);
    if (const auto found = platform::FindFileNoCase(in.empty() ? "." : in, platform::FileNameOf(full));
        found && fit(*found))
      return batch.find('/') == std::string::npos ? platform::FileNameOf(*found) : *found;
  }
  return !project_batch.empty() && platform::IsRegularFile(project_batch) ? project_batch : std::string();
}

bool ProgramSteering::StartLoader(const std::string& program_file, const std::string& batch,
                                  const std::string& project_folder) {
  const std::string loader = platform::JoinPath(settings_.debugger_folder, kLauncherName);
  // The debugger runs the batch file's name as a command token.
  std::string token;
  // The token itself is not used further; the call tests whether the name can be quoted, before
  // the ini file is touched.
  if (!batch.empty() && !QuoteCommandToken(batch, token)) {
    if (host_.message) {
      host_.message(Text(kStrFailStartLoader) + "\n" + loader + "\n" + Text(kStrBatchNameRefused) +
                    "\n" + batch);
    }
    return false;
  }
  std::string error;
  // Written before the launch so that the value is in place when the launcher starts. An empty
  // batch is written too, which replaces the one left by an earlier run.
  if (!platform::IniWriteString(settings_.ini_path, kDebuggerSection, "INITIAL_BATCH", batch,
                                &error)) {
    if (host_.message) host_.message(Text(kStrFailStartLoader) + "\n" + loader + "\n" + error);
    return false;
  }
  std::vector<std::string> argv{loader};
  if (settings_.use_emulation) argv.push_back("/T");
  // Without a program the launcher asks for one.
  if (!program_file.empty()) argv.push_back(program_file);
  if (!Start(argv, project_folder, nullptr, &error)) {
    if (host_.message) host_.message(Text(kStrFailStartLoader) + "\n" + loader);
    return false;
  }
  return true;
}

// Example: if the IDE is process 100, the launcher 200 and the debugger 300, then the parent of
// 300 is 200 and the parent of 200 is 100, which matches. A debugger started by hand or from
// another IDE fails this test. The chain needs the launcher to be still known to parent_of_.
platform::WindowHandle ProgramSteering::FindOwnDebuggerWindow() {
  if (!desktop_) return 0;
  const pid_t self = ::getpid();
  for (const platform::WindowInfo& w : desktop_->EnumWindows()) {
    if (!platform::EqualsNoCase(w.window_class, kDebuggerWindowClass)) continue;
    const pid_t parent = parent_of_(w.pid);
    if (parent > 0 && parent_of_(parent) == self) return w.handle;
  }
  return 0;
}

// In mode 1 anything but Yes returns false. In mode 2 Cancel returns false, while No returns true
// and leaves the debugger running. Any other mode sends the exit command without asking. True
// means that the caller may go on, not that the debugger has ended.
bool ProgramSteering::StopOwnDebugger(int mode) {
  const std::string never =
      platform::IniGetString(settings_.ini_path, kDebuggerSection, kNoDebuggerCheckKey, "NO");
  if (never == "YES") return true;
  const platform::WindowHandle debugger = FindOwnDebuggerWindow();
  if (!debugger) return true;
  if (mode == 1 || mode == 2) {
    // Without an ask function the answer is No, so mode 1 cancels the caller's command and mode 2
    // lets it continue.
    const Answer a = host_.ask ? host_.ask("Debugger is running. Do you want to stop the debugger?",
                                           mode == 2)
                               : Answer::kNo;
    if (mode == 1 && a != Answer::kYes) return false;
    if (mode == 2 && a == Answer::kCancel) return false;
    if (mode == 2 && a == Answer::kNo) return true;
  }
  desktop_->SendMessage(debugger, platform::kWmCommand, kCmdAppExit, 0, 1000);
  return true;
}

}  // namespace ide
