#include "platform/memory_exhaustion.h"

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// A request that fails is at most this far below the limit: a thread's
// stack, a library's arena of its own.
constexpr uint64_t kWithinReach = uint64_t{64} << 20;

const char* g_line = nullptr;
int g_code = 1;
uint64_t g_address_limit = 0;  // bytes; 0: none
uint64_t g_data_limit = 0;
uint64_t g_page = 4096;
alignas(16) char g_signal_stack[64 * 1024];

void WriteAll(int fd, const char* text, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

uint64_t Limit(int resource) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return limit.rlim_cur;
}

// The fields of /proc/self/statm, in pages, read without allocating.
bool ReadStatm(uint64_t fields[7]) {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[256];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return false;
  int field = 0;
  uint64_t value = 0;
  bool digits = false;
  for (ssize_t i = 0; i <= n && field < 7; ++i) {
    const char c = i < n ? text[i] : ' ';
    if (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<uint64_t>(c - '0');
      digits = true;
    } else if (digits) {
      fields[field++] = value;
      value = 0;
      digits = false;
    }
  }
  return field == 7;
}

void OnCrash(int signal) {
  if (NearTheMemoryLimit()) ExitOutOfMemory();
  // Not ours to explain: the signal's own end (the handler is reset).
  ::raise(signal);
}

}  // namespace

bool RoomFor(uint64_t bytes) {
  if (Limit(RLIMIT_AS) == 0 && Limit(RLIMIT_DATA) == 0) return true;
  // Writable and private, so that it counts against both limits.
  void* room = ::mmap(nullptr, static_cast<size_t>(bytes), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return false;
  ::munmap(room, static_cast<size_t>(bytes));
  return true;
}

bool NearTheMemoryLimit() {
  if (g_address_limit == 0 && g_data_limit == 0) return false;
  uint64_t statm[7] = {};
  if (!ReadStatm(statm)) return false;
  const uint64_t size = statm[0] * g_page, data = statm[5] * g_page;
  return (g_address_limit != 0 && size + kWithinReach >= g_address_limit) ||
         (g_data_limit != 0 && data + kWithinReach >= g_data_limit);
}

void ExitOutOfMemory() {
  if (g_line != nullptr) WriteAll(STDERR_FILENO, g_line, std::strlen(g_line));
  std::_Exit(g_code);
}

void SayOutOfMemoryAs(const char* line, int code) {
  g_line = line;
  g_code = code;
  g_address_limit = Limit(RLIMIT_AS);
  g_data_limit = Limit(RLIMIT_DATA);
  if (g_address_limit == 0 && g_data_limit == 0) return;
  // Under a limit every thread allocates from the one arena: an arena of a
  // thread's own reserves 64 MB of address space for a few kilobytes used,
  // and a handful of threads ran a start out of a limit many times the
  // memory it needs.
  ::mallopt(M_ARENA_MAX, 1);
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page > 0) g_page = static_cast<uint64_t>(page);
  // A crash for want of stack still reaches the handler.
  stack_t alt{};
  alt.ss_sp = g_signal_stack;
  alt.ss_size = sizeof g_signal_stack;
  ::sigaltstack(&alt, nullptr);
  struct sigaction action {};
  action.sa_handler = OnCrash;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  const int crashes[] = {SIGSEGV, SIGBUS, SIGILL, SIGTRAP, SIGABRT};
  for (int signal : crashes) ::sigaction(signal, &action, nullptr);
}

}  // namespace platform
