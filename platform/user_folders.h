// Per-user folders that stand in for Win32's: the configuration folder (the
// "Windows directory" where bare INI names are looked up, and the home of
// the per-user store), the runtime folder and, inside it, the part of each
// session where the cross-process endpoints, atoms and named objects live.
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
// The same judgement of the folder `folder` alone, for a folder a program
// fills with files it reads back (a build's output folder): the folders
// above it are not judged, since a project in a folder shared with others
// is normal. Empty when `folder` is not there, or it (and, for a link, the
// link itself) belongs to this user or the administrator and is not open
// to others to write in without the sticky bit.
std::string ForeignFolderItselfReason(const std::string& folder);

// The per-user runtime folder: $XDG_RUNTIME_DIR/qentra when XDG_RUNTIME_DIR
// is an absolute path to a folder of this user (an XDG_RUNTIME_DIR of
// another user, as a program run by root with a user's environment has, is
// ignored), else /tmp/qentra-<uid>. Created 0700 and checked to be a real
// folder (not a link) owned by this user with no access for others. Empty
// with `error` set when that cannot be had; the error says what to move
// aside or remove. Things of the user that no session owns live here
// (the INI files' write turn, the updater's device status).
std::string RuntimeFolder(std::string* error = nullptr);

// The session a program belongs to, as a folder name: what the window list,
// the global atoms and the named objects of other platforms are scoped by.
//  - With an X display (DISPLAY set and not empty): DisplaySessionKey of it.
//  - Else the login session: "login-<id>", the id from XDG_SESSION_ID, else
//    from /proc/self/sessionid.
//  - Else "no-session": every such program of the user (a job started
//    outside any login, a container without one) shares that one part, as
//    all programs of a user on a single desktop do.
std::string SessionKey();
// The key of the X display `display` (as DISPLAY spells it): "x-<number>"
// for a local display (":0", ":0.0" and "unix:0" are one), "x-<host>-<number>"
// for one reached by host name ("localhost:10.0", as a forwarded display
// is, is its own); the screen is dropped, the host compared without regard
// to case. Characters other than letters, digits, '.' and '-' are written
// "%XX"; a spelling that is not host:number[.screen] is kept whole after
// "x-="; a key longer than 40 characters becomes "x-#" and a hash.
std::string DisplaySessionKey(const std::string& display);

// The session's part of the runtime folder `runtime`: runtime/SessionKey(),
// created 0700 and checked as RuntimeFolder is. Window endpoints, the atom
// tables and the named shared memory and events live there, so that
// programs find, message and abort only programs of their own session.
std::string SessionFolderIn(const std::string& runtime, std::string* error = nullptr);
// SessionFolderIn(RuntimeFolder()).
std::string SessionFolder(std::string* error = nullptr);
// folder/name, created 0700 and checked as RuntimeFolder is; empty with
// `error` (saying what to move aside) when it cannot be had.
std::string OwnSubfolder(const std::string& folder, const std::string& name,
                         std::string* error = nullptr);

}  // namespace platform
