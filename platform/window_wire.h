// What window endpoints write: the records on their sockets and the
// description file each endpoint keeps beside its socket. Every record is
// bounded by its length field; nothing is read past it or allocated before
// the length has been checked.
#pragma once

#include <sys/types.h>
#include <sys/un.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window_message.h"

namespace platform::wire {

enum class RecordType : uint32_t { kPost = 1, kSend = 2, kReply = 3 };

// Header: type, sequence number, body length (u32 each, host order: both
// ends run on this machine). A message body: message (u32), flags (u32, bit
// 0 = copy data), wParam (u64), lParam (i64), copy kind (u64), copy bytes.
// A reply body: the result (i64).
inline constexpr size_t kHeaderBytes = 12;
inline constexpr size_t kMessageBodyBytes = 32;
inline constexpr size_t kReplyBodyBytes = 8;
inline constexpr size_t kMaxBodyBytes = kMessageBodyBytes + kMaxCopyDataBytes;

struct Record {
  RecordType type = RecordType::kPost;
  uint32_t seq = 0;
  WindowMessage message;  // kPost, kSend
  int64_t result = 0;     // kReply
};

std::string EncodeMessage(RecordType type, uint32_t seq, const WindowMessage& message);
std::string EncodeReply(uint32_t seq, int64_t result);

// Collects bytes from a stream and cuts them into records.
class RecordReader {
 public:
  enum class Status { kNeedMore, kRecord, kBad };
  void Append(const char* data, size_t size) { buffer_.append(data, size); }
  // kBad (with `error`) for an unknown type or a length out of bounds; the
  // stream cannot be trusted after that.
  Status Next(Record& record, std::string* error);
  // Bytes received and not yet taken as records: an unfinished record.
  size_t Held() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  size_t start_ = 0;
};

// Files of an endpoint in the runtime folder: "wnd-XXXXXXXX" (description)
// and "wnd-XXXXXXXX.sock".
std::string InfoPath(const std::string& folder, WindowHandle handle);
std::string SocketPath(const std::string& folder, WindowHandle handle);
// The socket address of an endpoint; false with `error` when the folder's
// path is too long for one.
bool SocketAddress(const std::string& folder, WindowHandle handle, sockaddr_un& addr,
                   std::string* error);
// The handle an entry name of the folder stands for; 0 for other names.
WindowHandle HandleFromInfoName(std::string_view name);

inline constexpr size_t kMaxClassBytes = 255;
inline constexpr size_t kMaxTitleBytes = 4096;
inline constexpr uint64_t kMaxInfoBytes = 16384;

struct EndpointInfo {
  WindowInfo window;
  uint64_t start_time = 0;  // the owner's start time, telling a reused pid apart
};
std::string EncodeInfo(const EndpointInfo& info);
std::optional<EndpointInfo> ParseInfo(std::string_view text);

// The start time of a live process (clock ticks after boot, from /proc);
// nullopt when it has ended, including a zombie not yet reaped.
std::optional<uint64_t> ProcessStartTime(pid_t pid);
// Whether the process an endpoint's description names has gone: it ended,
// or its pid now belongs to a process started later.
bool OwnerGone(const EndpointInfo& info);

// Removes what endpoints whose process has gone left in `folder`, this
// user's entries only: a description whose owner is gone (OwnerGone) with
// its socket; a socket without a description that nobody serves and that
// is older than the moment between an endpoint's socket and its
// description; a description's temporary file whose writer has ended.
// An unreadable description, and every entry of another user, stay.
void RemoveDeadEndpoints(const std::string& folder);
// The age from which a socket without a description counts as left behind.
inline constexpr int kLoneSocketAgeSeconds = 10;

}  // namespace platform::wire
