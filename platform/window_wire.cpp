/*
 * Turns window messages and replies into length-prefixed binary records and back, and writes,
 * reads and sweeps the files that describe endpoints. The encoders build a whole record in one
 * string; at the other end, stream bytes gather in a RecordReader, which gives up one record per
 * Next call. A description pairs a pid with its process's start time, and the sweep compares both
 * with /proc before it removes that description and its socket.
 */
#include "platform/window_wire.h"

#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <iterator>
#include <cstring>

#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"

namespace platform::wire {

namespace {

// The width on the wire is sizeof value, so callers cast to the exact type the layout needs.
template <typename T>
void Put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Copies instead of casting the pointer, since a record may begin at any offset of the buffer,
// aligned or not. The caller must know that sizeof(T) bytes are there.
template <typename T>
T Get(const char* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

std::string Header(RecordType type, uint32_t seq, size_t body) {
  std::string out;
  Put(out, static_cast<uint32_t>(type));
  Put(out, seq);
  Put(out, static_cast<uint32_t>(body));
  return out;
}

// Description values escape the bytes that would end a line.
std::string Escape(std::string_view s) {
  // "50%" followed by a newline becomes "50%25%0A". The percent sign is escaped too, so that
  // Unescape can tell it from an escape.
  std::string out;
  for (char c : s) {
    if (c == '%' || c == '\n' || c == '\r' || c == '\0') {
      StrAppendf(out, "%%%02X", static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    unsigned value = 0;
    // Both digits must be present: "%4" has size 2, and 0 + 2 >= 2 refuses it.
    if (i + 2 >= s.size()) return std::nullopt;
    auto [p, ec] = std::from_chars(s.data() + i + 1, s.data() + i + 3, value, 16);
    // Parsing "%4G" succeeds but stops after the 4; the pointer test refuses it.
    if (ec != std::errc() || p != s.data() + i + 3) return std::nullopt;
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

// Accepts a number only when it fills the whole text: "12x", an empty text and an overflowing
// number all fail.
template <typename T>
bool ParseNumber(std::string_view s, T& value) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

std::string EncodeMessage(RecordType type, uint32_t seq, const WindowMessage& m) {
  // The length leaves out the header: 3 copy bytes give a body of 35 and a record of 47 bytes.
  // Copy data above kMaxCopyDataBytes would make the reader answer kBad.
  std::string out = Header(type, seq, kMessageBodyBytes + m.copy_data.size());
  Put(out, m.message);
  Put(out, static_cast<uint32_t>(m.has_copy_data ? 1 : 0));
  Put(out, m.wparam);
  Put(out, m.lparam);
  Put(out, m.copy_kind);
  out += m.copy_data;
  return out;
}

std::string EncodeReply(uint32_t seq, int64_t result) {
  std::string out = Header(RecordType::kReply, seq, kReplyBodyBytes);
  Put(out, result);
  return out;
}

// Call it after an Append until it stops returning kRecord, as one read may bring several records.
// Neither kNeedMore nor kBad consumes anything or touches the record.
RecordReader::Status RecordReader::Next(Record& record, std::string* error) {
  size_t available = buffer_.size() - start_;
  if (available < kHeaderBytes) return Status::kNeedMore;
  const char* p = buffer_.data() + start_;
  uint32_t type = Get<uint32_t>(p);
  uint32_t body = Get<uint32_t>(p + 8);
  bool message = type == uint32_t(RecordType::kPost) || type == uint32_t(RecordType::kSend);
  bool reply = type == uint32_t(RecordType::kReply);
  // Judged from the header alone, so an oversized length is refused at once instead of being
  // waited for while the buffer grows.
  if ((!message && !reply) || (reply && body != kReplyBodyBytes) ||
      (message && (body < kMessageBodyBytes || body > kMaxBodyBytes))) {
    if (error) *error = StrPrintf("bad record (type %u, length %u)", type, body);
    return Status::kBad;
  }
  if (available < kHeaderBytes + body) return Status::kNeedMore;
  record = Record();
  record.type = static_cast<RecordType>(type);
  record.seq = Get<uint32_t>(p + 4);
  const char* b = p + kHeaderBytes;
  if (reply) {
    record.result = Get<int64_t>(b);
  } else {
    WindowMessage& m = record.message;
    m.message = Get<uint32_t>(b);
    m.has_copy_data = (Get<uint32_t>(b + 4) & 1) != 0;
    m.wparam = Get<uint64_t>(b + 8);
    m.lparam = Get<int64_t>(b + 16);
    m.copy_kind = Get<uint64_t>(b + 24);
    // Cannot wrap below zero, because a message body shorter than kMessageBodyBytes was refused
    // above.
    m.copy_data.assign(b + kMessageBodyBytes, body - kMessageBodyBytes);
    m.sent = record.type == RecordType::kSend;
  }
  start_ += kHeaderBytes + body;
  // Drop consumed bytes once they make up most of the buffer.
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > 65536 && start_ * 2 > buffer_.size()) {
    // Erasing moves the unread tail, so it waits until the consumed part is the larger: with 70000
    // of 130000 bytes consumed, 60000 move.
    buffer_.erase(0, start_);
    start_ = 0;
  }
  return Status::kRecord;
}

std::string InfoPath(const std::string& folder, WindowHandle handle) {
  return JoinPath(folder, StrPrintf("wnd-%08X", handle));
}

std::string SocketPath(const std::string& folder, WindowHandle handle) {
  return InfoPath(folder, handle) + ".sock";
}

bool SocketAddress(const std::string& folder, WindowHandle handle, sockaddr_un& addr,
                   std::string* error) {
  std::string path = SocketPath(folder, handle);
  addr = sockaddr_un{};
  addr.sun_family = AF_UNIX;
  // Equality is refused as well, since the copy below includes the terminating zero.
  if (path.size() >= sizeof addr.sun_path) {
    if (error) *error = StrPrintf("the runtime folder's path is too long: %s", folder.c_str());
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Lower-case digits are refused, so each handle has just one file name, the one InfoPath builds.
// "wnd-00000000" also yields 0 and so counts as no endpoint.
WindowHandle HandleFromInfoName(std::string_view name) {
  if (name.size() != 12 || name.substr(0, 4) != "wnd-") return 0;
  for (char c : name.substr(4)) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return 0;
  }
  uint32_t handle = 0;
  std::from_chars(name.data() + 4, name.data() + 12, handle, 16);
  return handle;
}

std::string EncodeInfo(const EndpointInfo& info) {
  const WindowInfo& w = info.window;
  return StrPrintf("pid %d\nstart %llu\ncreated %lld\nclass %s\ntitle %s\n",
                   static_cast<int>(w.pid), static_cast<unsigned long long>(info.start_time),
                   static_cast<long long>(w.created_ns), Escape(w.window_class).c_str(),
                   Escape(w.title).c_str());
}

// Lines may come in any order, but each of the five keys must appear exactly once. Every line
// needs its newline, which exposes a file cut off in the middle.
std::optional<EndpointInfo> ParseInfo(std::string_view text) {
  static constexpr std::string_view kKeys[] = {"pid", "start", "created", "class", "title"};
  EndpointInfo info;
  unsigned seen = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    // Only the first blank separates, so titles keep their own blanks and an empty title, "title "
    // on its line, is valid.
    size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    std::string_view key = line.substr(0, blank), value = line.substr(blank + 1);
    unsigned index = 0;
    while (index < std::size(kKeys) && kKeys[index] != key) ++index;
    if (index == std::size(kKeys)) continue;  // a later version's field
    if (seen & (1u << index)) return std::nullopt;  // twice: not one of ours
    seen |= 1u << index;
    bool ok = true;
    switch (index) {
      case 0: ok = ParseNumber(value, info.window.pid) && info.window.pid > 0; break;
      case 1: ok = ParseNumber(value, info.start_time); break;
      case 2: ok = ParseNumber(value, info.window.created_ns); break;
      default: {
        auto text_value = Unescape(value);
        ok = text_value.has_value();
        if (ok) (index == 3 ? info.window.window_class : info.window.title) = *text_value;
      }
    }
    if (!ok) return std::nullopt;
  }
  // Five keys make the full mask 31; without a title it would be 15.
  if (seen != (1u << std::size(kKeys)) - 1) return std::nullopt;
  return info;
}

std::optional<uint64_t> ProcessStartTime(pid_t pid) {
  std::string stat;
  if (pid <= 0 || !ReadWholeFile(StrPrintf("/proc/%d/stat", static_cast<int>(pid)), stat, nullptr,
                                 4096)) {
    return std::nullopt;
  }
  // "pid (name) state ppid ...": the name may hold blanks and parentheses,
  // so fields are counted from the last ')'. State is field 3, the start
  // time field 22.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(stat).substr(close + 1);
  // The name is field 2, so the first word after the parenthesis becomes field 3.
  int field = 2;
  size_t pos = 0;
  while (pos < rest.size()) {
    while (pos < rest.size() && rest[pos] == ' ') ++pos;
    size_t end = rest.find(' ', pos);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view value = rest.substr(pos, end - pos);
    ++field;
    // A zombie keeps its pid and stat entry until it is reaped, so the file's existence does not
    // prove a running process.
    if (field == 3 && (value == "Z" || value == "X" || value == "x")) return std::nullopt;
    if (field == 22) {
      uint64_t time = 0;
      if (!ParseNumber(value, time)) return std::nullopt;
      return time;
    }
    pos = end;
  }
  return std::nullopt;
}

// A recorded start time of 0 skips the comparison; then any running process with that pid counts
// as the owner.
bool OwnerGone(const EndpointInfo& info) {
  const std::optional<uint64_t> start = ProcessStartTime(info.window.pid);
  return !start || (info.start_time != 0 && *start != info.start_time);
}

namespace {

// Whether no process accepts connections on the socket `path` any more.
bool NobodyServes(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // False means "perhaps served": every doubt in this function keeps the socket file.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  // Non-blocking, so a server with a full backlog cannot stall the sweep; that failure is not
  // ECONNREFUSED and keeps the file.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // errno is read before close, which could change it.
  const bool refused =
      ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno == ECONNREFUSED;
  ::close(fd);
  return refused;
}

// Whether the process of a temporary name's "-<pid>-" part has ended.
bool WriterEnded(std::string_view rest) {
  int pid = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
  // The end is tested before it is dereferenced. For "123-x" the number stops at the dash and the
  // pid is 123.
  if (ec != std::errc() || pid <= 0 || end == rest.data() + rest.size() || *end != '-') return false;
  // Signal 0 only probes. EPERM means the process exists under another user, so ESRCH alone counts
  // as ended.
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

void RemoveDeadEndpoints(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const uid_t uid = ::getuid();
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() < 12) continue;
    const WindowHandle handle = HandleFromInfoName(name.substr(0, 12));
    if (handle == 0) continue;
    const std::string path = JoinPath(folder, std::string(name));
    struct stat st {};
    // lstat does not follow links, so a symbolic link with a matching name fits none of the
    // branches below and stays.
    if (::lstat(path.c_str(), &st) != 0 || st.st_uid != uid) continue;
    const std::string_view rest = name.substr(12);
    if (rest.empty() && S_ISREG(st.st_mode)) {
      std::string text;
      if (!ReadWholeFile(path, text, nullptr, kMaxInfoBytes)) continue;
      const std::optional<EndpointInfo> info = ParseInfo(text);
      if (!info || !OwnerGone(*info)) continue;
      ::unlink(path.c_str());
      // The description goes first. Should the sweep stop here, the socket is left without one,
      // and a later sweep's next branch can still collect it.
      const std::string socket = SocketPath(folder, handle);
      struct stat sock {};
      if (::lstat(socket.c_str(), &sock) == 0 && sock.st_uid == uid) ::unlink(socket.c_str());
    } else if (rest == ".sock" && S_ISSOCK(st.st_mode)) {
      struct stat described {};
      // While a description exists, the branch above decides about both files.
      if (::lstat(InfoPath(folder, handle).c_str(), &described) == 0) continue;
      if (std::time(nullptr) - st.st_mtime < kLoneSocketAgeSeconds) continue;
      // Connecting comes last, since it would reach a live server.
      if (NobodyServes(path)) ::unlink(path.c_str());
    } else if (rest.starts_with(".tmp-") && S_ISREG(st.st_mode) && WriterEnded(rest.substr(5))) {
      ::unlink(path.c_str());
    }
  }
  ::closedir(dir);
}

}  // namespace platform::wire
