/*
 * Strips trailing line breaks from each text and passes it to the sink, or else to standard error,
 * under one mutex that also guards the sink.
 */
#include "platform/debug_out.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

std::mutex g_mutex;
std::function<void(const std::string&)> g_sink;

}  // namespace

void OutputDebugLine(std::string_view text) {
  std::string line(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_sink) {
    // The sink runs with g_mutex held, so it must not write to this channel or replace the sink
    // itself.
    g_sink(line);
    return;
  }
  line.push_back('\n');
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void OutputDebugLineAt(int level, std::string_view text) {
  const char* threshold = std::getenv(kTraceLevelVariable);
  // With a threshold of 2, level 1 is dropped and level 2 shown; unset or empty lets every level
  // through.
  if (threshold != nullptr && *threshold != '\0' && level < std::atoi(threshold)) return;
  OutputDebugLine(text);
}

void SetDebugOutputSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sink = std::move(sink);
}

}  // namespace platform
