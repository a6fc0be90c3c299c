// Per-user folders that stand in for Win32's: the configuration folder (the
// "Windows directory" where bare INI names are looked up, and the home of
// the per-user store) and the runtime folder of cross-process endpoints.
#pragma once

#include <string>

namespace platform {

// $XDG_CONFIG_HOME when set and absolute, else ~/.config (not created): the
// user's desktop settings, among them the default application of each type.
std::string UserConfigHome();
// UserConfigHome()/qentra (not created).
std::string ConfigFolder();
// Created 0700 when missing. False with `error` when it cannot be made.
bool EnsureConfigFolder(std::string* error = nullptr);

// $XDG_DATA_HOME when set and absolute, else ~/.local/share (not created):
// where desktop entries, mime packages and icons of the user go.
std::string UserDataFolder();

// Why the user should not keep files in `folder`: empty when it and every
// folder above it (links on the way and where they lead included) belong
// to this user or to the system's administrator, and none is open to
// others to write in without the sticky bit; else the reason, in the words
// RuntimeFolder uses ("<folder> belongs to another user", "<folder> is
// open to other users"). Another user could otherwise swap the files kept
// there, or plant links that send this user's writes elsewhere. A folder
// not there yet is judged by those above it.
std::string ForeignFolderReason(const std::string& folder);

// $XDG_RUNTIME_DIR/qentra, else /tmp/qentra-<uid>: created 0700 and checked
// to be a real folder (not a link) owned by this user with no access for
// others. Empty with `error` set when that cannot be had.
std::string RuntimeFolder(std::string* error = nullptr);

}  // namespace platform
