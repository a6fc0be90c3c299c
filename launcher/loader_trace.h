// The launcher's trace: lines go to the debug-output channel when their
// level is at least the threshold (DEBUG_LEVEL, 3 by default). Level 1 is
// settings and files, 2 steps, 3 failures.
#pragma once

namespace launcher {

class LoaderTrace {
 public:
  void SetThreshold(int level) { threshold_ = level; }
  int Threshold() const { return threshold_; }
  void operator()(int level, const char* format, ...) const __attribute__((format(printf, 3, 4)));

 private:
  int threshold_ = 3;
};

}  // namespace launcher
