// The external-program interface as the application object drives it. The
// base object does nothing; start-up replaces it by the kind ZPI_VERSION
// asks for (0x100 the first, 0x200 the second, any other value none).
#pragma once

class CExtIf {
 public:
  virtual ~CExtIf() = default;
  // Opened by the last step of the start-up script, closed by the frame.
  virtual void Open() {}
  virtual void Close() {}
  // Polled at the end of every idle pass after start-up.
  virtual int Poll() { return 0; }
  // Told every broadcast event code, last.
  virtual void Notify(int /*code*/) {}
};
