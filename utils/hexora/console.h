// Where the converter's lines go: standard output for the usage text and
// the trace, standard error for the error messages. Tests collect both.
#pragma once

#include <string>
#include <string_view>

namespace hexora {

class Console {
 public:
  virtual ~Console() = default;

  void Outf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void Errf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // To standard output only while tracing is on (KIWAN_GCC_STUB_DEBUG).
  void Trace(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  bool tracing = false;

 protected:
  virtual void Out(std::string_view text) = 0;
  virtual void Err(std::string_view text) = 0;
};

// The process's own streams.
class StdConsole : public Console {
 protected:
  void Out(std::string_view text) override;
  void Err(std::string_view text) override;
};

// Both streams kept as text.
class StringConsole : public Console {
 public:
  std::string out;
  std::string err;

 protected:
  void Out(std::string_view text) override { out.append(text); }
  void Err(std::string_view text) override { err.append(text); }
};

}  // namespace hexora
