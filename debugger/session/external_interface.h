// The external-program interface as the application object drives it. The
// base object does nothing; start-up replaces it by the kind ZPI_VERSION
// asks for (0x100 the first, 0x200 the second, any other value none; see
// ext_if.h for CreateExtIf and the two kinds).
#pragma once

class CExtIf {
 public:
  virtual ~CExtIf() = default;
  // Opened by the last step of the start-up script: 1 when it opened.
  virtual int Open() { return 0; }
  // Closed when the main frame closes.
  virtual void Close() {}
  // Every broadcast event code, last.
  virtual void OnNotify(int /*code*/) {}
  // Polled at the end of every idle pass after start-up.
  virtual void Poll() {}
  // Whether Poll may find a request that nothing else announces (an outside
  // program's command in a shared block): the host then makes an idle pass
  // at every tick of its timer, even while nothing else wants one.
  virtual bool AwaitsRequests() const { return false; }

  // The broadcast's hand-over of an event.
  void Notify(int code) { OnNotify(code); }
};
