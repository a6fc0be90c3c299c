// Window handles and messages as the suite's programs exchange them between
// processes: the stand-in for Win32's top-level windows, PostMessage,
// SendMessage and WM_COPYDATA.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A handle names one window endpoint of the user; 0 is "none". Handles are
// drawn at random and never reused while their endpoint's files exist.
using WindowHandle = uint32_t;

// The text a handle is written as in the environment (eight upper-case
// hexadecimal digits, as "%p" of a 32-bit handle gives).
std::string FormatWindowHandle(WindowHandle handle);
// Reads a handle written in hexadecimal (an optional "0x", blanks around);
// nullopt for anything else, for 0 and for values wider than 32 bits.
std::optional<WindowHandle> ParseWindowHandle(std::string_view text);

// Message numbers the programs share. Registered messages (by name) lie in
// 0xC000-0xFFFF as in Win32.
inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr uint32_t kWmCopyData = 0x004A;
inline constexpr uint32_t kWmCommand = 0x0111;
inline constexpr uint32_t kWmSysCommand = 0x0112;
inline constexpr uint32_t kWmUser = 0x0400;
inline constexpr uint32_t kScClose = 0xF060;
// Shows the window normally and brings it to the top of the stack.
inline constexpr uint32_t kScRestore = 0xF120;

// Copy-data records are bounded; a longer one is refused by the sender and
// ends the connection at the receiver.
inline constexpr size_t kMaxCopyDataBytes = size_t{4} << 20;

struct WindowMessage {
  uint32_t message = 0;
  uint64_t wparam = 0;
  int64_t lparam = 0;
  // WM_COPYDATA: the record's kind word (dwData) and bytes (cbData bytes).
  bool has_copy_data = false;
  uint64_t copy_kind = 0;
  std::string copy_data;
  bool sent = false;  // SendMessage: the handler's result goes back
  pid_t sender_pid = 0;
};

// Runs on the thread of the endpoint's event loop; the result is the reply
// to a sent message and ignored for a posted one.
using MessageHandler = std::function<int64_t(const WindowMessage&)>;

struct WindowInfo {
  WindowHandle handle = 0;
  std::string window_class;
  std::string title;
  pid_t pid = 0;
  int64_t created_ns = 0;  // CLOCK_MONOTONIC at registration
};

}  // namespace platform
