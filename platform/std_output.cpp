#include "platform/std_output.h"

#include <stdio_ext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// The error of the first write that failed: a stream flushed after each
// write keeps only its error flag, not why.
std::atomic<int> g_first_error{0};

std::string Reason(int error) {
  if (error == 0) error = g_first_error.load();
  return error != 0 ? std::strerror(error) : std::string("write error");
}

}  // namespace

bool WriteStandardOutput(std::string_view text) {
  errno = 0;
  const bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                  std::fflush(stdout) == 0;
  if (!ok && errno != 0) {
    int none = 0;
    g_first_error.compare_exchange_strong(none, errno);
  }
  return ok;
}

std::string StandardOutputError() {
  errno = 0;
  // The error flag stays set from the first failed write, so this also
  // covers writes whose buffer was flushed long before.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return Reason(errno);
  return {};
}

std::string CloseStandardOutput() {
  const bool pending = __fpending(stdout) != 0;
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return Reason(errno);
  // The descriptor itself, so that a file system that reports at the last
  // close (NFS) is heard. The stream stays: what flushes it at exit (the
  // C++ streams) finds nothing to write.
  errno = 0;
  const bool close_failed = ::close(STDOUT_FILENO) != 0;
  const int error = errno;
  // A standard output closed from the start (">&-") that nothing was
  // written to has lost nothing.
  if (close_failed && (pending || error != EBADF)) return Reason(error);
  return {};
}

std::string LostOutputLine(const std::string& reason) {
  return "ERROR : Fail to write standard output (" + reason + ")\n";
}

int FinishStandardOutput(int code, int failure_code) {
  const std::string why = CloseStandardOutput();
  if (why.empty()) return code;
  const std::string line = LostOutputLine(why);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return code != 0 ? code : failure_code;
}

}  // namespace platform
