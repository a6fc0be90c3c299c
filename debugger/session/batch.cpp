#include "debugger/session/batch.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "debugger/command/dialog_command.h"
#include "debugger/command/error_report.h"
#include "platform/file.h"

namespace {

enum class LineRead { kLine, kTooLong, kEnd };

// Reads the line at `offset` without its line end (LF or CR LF). A line
// longer than a command line may be is passed over to its end without
// being held: kTooLong with its start in `line`. kEnd at the end of the
// file or when the file cannot be read.
LineRead ReadLineAt(const std::string& file, uint32_t offset, std::string& line, uint64_t& next) {
  const int fd = platform::OpenRegularFile(file);
  FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "rb");
  if (f == nullptr) {
    if (fd >= 0) ::close(fd);
    return LineRead::kEnd;
  }
  LineRead result = LineRead::kEnd;
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0) {
    line.clear();
    bool any = false, too_long = false;
    // One more than the longest line: room for the CR of a CR LF end.
    for (int c; (c = getc_unlocked(f)) != EOF;) {
      any = true;
      if (c == '\n') break;
      if (line.size() <= kLongestCommandLine) {
        line.push_back(static_cast<char>(c));
      } else {
        too_long = true;
      }
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const off_t position = ftello(f);
    if (any && position > static_cast<off_t>(offset)) {
      next = static_cast<uint64_t>(position);
      result = too_long || line.size() > kLongestCommandLine ? LineRead::kTooLong : LineRead::kLine;
    }
  }
  std::fclose(f);
  return result;
}

}  // namespace

CBatch::CBatch(IBatchHost& host) : m_host(host) {}

CBatch::~CBatch() { PopAll(); }

bool CBatch::Push(bool nest, const std::string& file, const CDialogCommand& command) {
  return Push(nest, file, command.m_astrTokens);
}

bool CBatch::Push(bool nest, const std::string& file, const std::vector<std::string>& tokens) {
  if (m_nDepth >= kMaxDepth) {
    // A batch file that calls itself without end stops here, every level
    // of it, without a word.
    PopAll();
    return false;
  }
  if (!nest && m_nDepth > 0) Pop();
  m_bWaiting = 0;
  m_astrFiles.push_back(file);
  m_aastrArgs.emplace_back(tokens.size() > 2 ? tokens.begin() + 2 : tokens.end(), tokens.end());
  m_adwOffsets.push_back(0);
  ++m_nDepth;
  return true;
}

void CBatch::Pop() {
  m_bWaiting = 0;
  if (m_nDepth == 0) return;
  m_astrFiles.pop_back();
  m_aastrArgs.pop_back();
  m_adwOffsets.pop_back();
  --m_nDepth;
}

int CBatch::PopAll() {
  const int ran = m_nDepth > 0 ? 1 : 0;
  while (m_nDepth > 0) Pop();
  m_bWaiting = 0;
  return ran;
}

std::string CBatch::GetArgument(int n) const {
  if (m_nDepth == 0) return {};
  if (n == 0) return m_astrFiles.back();
  const auto& args = m_aastrArgs.back();
  if (n < 1 || static_cast<size_t>(n) > args.size()) return {};
  return args[static_cast<size_t>(n) - 1];
}

bool CBatch::StartWait(int kind, uint32_t timeoutMs) {
  if (m_nDepth == 0 || kind < kBatchWaitTime || kind > kBatchWaitStoppedOrTime) return false;
  m_bWaiting = 1;
  m_nWaitKind = kind;
  m_dwTimeout = timeoutMs;
  m_dwWaitStart = m_host.BatchTickCount();
  return true;
}

bool CBatch::WaitForKey() {
  if (m_nDepth == 0) return false;
  m_host.SetKeyWaitFlag(true);
  return StartWait(kBatchWaitKey, 0);
}

bool CBatch::WaitForKeyOrTime(uint32_t timeoutMs) {
  if (m_nDepth == 0) return false;
  m_host.SetKeyWaitFlag(true);
  return StartWait(kBatchWaitKeyOrTime, timeoutMs);
}

bool CBatch::WaitOver(uint32_t now) {
  switch (m_nWaitKind) {
    case kBatchWaitTime:
      return TimedOut(now);
    case kBatchWaitKey:
      return !m_host.KeyWaitFlag();
    case kBatchWaitKeyOrTime:
      if (!m_host.KeyWaitFlag()) return true;
      if (!TimedOut(now)) return false;
      m_host.SetKeyWaitFlag(false);
      return true;
    case kBatchWaitStopped:
      return m_host.BatchTargetStopped();
    case kBatchWaitTraceEnd:
      return !m_host.BatchTraceRunning();
    case kBatchWaitStoppedOrTime:
      return m_host.BatchTargetStopped() || TimedOut(now);
    default:
      return true;
  }
}

int64_t CBatch::WaitRemainingMs() {
  if (m_nDepth == 0 || !m_bWaiting) return 0;
  switch (m_nWaitKind) {
    case kBatchWaitTime:
    case kBatchWaitKeyOrTime:
    case kBatchWaitStoppedOrTime: {
      // A wait ends once more than the time-out has passed.
      const uint32_t passed = m_host.BatchTickCount() - m_dwWaitStart;
      if (passed > m_dwTimeout) return 0;
      const int64_t left = int64_t{m_dwTimeout} - passed + 1;
      // Waits that also end on a key or a stop are polled meanwhile.
      return m_nWaitKind == kBatchWaitTime ? left : -1;
    }
    default:
      return -1;
  }
}

int CBatch::Step() {
  if (m_nDepth == 0) return 0;
  if (m_host.BatchFormOpen()) return 0;
  if (m_bWaiting) {
    if (WaitOver(m_host.BatchTickCount())) m_bWaiting = 0;
    return 1;
  }
  std::string line;
  uint64_t next = 0;
  const LineRead read = ReadLineAt(m_astrFiles.back(), m_adwOffsets.back(), line, next);
  if (read == LineRead::kEnd || next > std::numeric_limits<uint32_t>::max()) {
    Pop();
    return 1;
  }
  // Stored before the line runs, so a line that ends or replaces its own
  // level leaves the outer levels' positions as they are.
  m_adwOffsets.back() = static_cast<uint32_t>(next);
  if (read == LineRead::kTooLong) {
    RefuseLongLine(line);
    return 1;
  }
  m_host.ExecuteBatchLine(line);
  return 1;
}
