// Drives the application's idle calls as a message loop does between
// messages: posted events first, then OnIdle(count) again while it asks for
// more. When the only work left is a batch file's wait, the driver sleeps
// until the wait can end (or a short poll interval) instead of spinning.
#pragma once

#include <functional>

class CZemApp;

struct IdleDriverHooks {
  // Sleeps up to `ms` milliseconds; returns early when input arrives.
  std::function<void(int ms)> sleep;
  // Checked before every idle call: true ends the run.
  std::function<bool()> stop;
};

// Runs idle calls until the application wants no more or `stop` holds.
// Returns the number of idle calls made.
long RunIdle(CZemApp& app, const IdleDriverHooks& hooks, long maxCalls = -1);
