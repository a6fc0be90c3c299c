// Text files that other tools and people exchange (Intel HEX, reports, trace
// files, tables) are written with CR LF line ends so the bytes match on every
// platform. Lines are collected in memory and the file is replaced at once.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace formats {

class CrLfWriter {
 public:
  // Appends `line` and a CR LF. A line that already ends in LF or CR LF gets
  // no second end; bare LFs inside the text become CR LF.
  void Line(std::string_view line);
  // Appends text as it stands, turning each bare LF into CR LF.
  void Text(std::string_view text);
  void Linef(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  const std::string& Bytes() const { return out_; }
  // Hands the text over, leaving the writer empty.
  std::string TakeBytes() { return std::exchange(out_, {}); }
  void Clear() { out_.clear(); }
  void Reserve(size_t bytes) { out_.reserve(bytes); }
  // The text itself, for writers that append lines they know hold no line
  // feed and end each with CR LF themselves.
  std::string& Raw() { return out_; }
  // Replaces `path` atomically; false with `error` set on failure.
  bool WriteFile(const std::string& path, std::string* error = nullptr) const;

 private:
  std::string out_;
};

}  // namespace formats
