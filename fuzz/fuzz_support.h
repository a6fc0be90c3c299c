// What several targets share: a private scratch folder for the readers that
// take a file or a folder tree rather than bytes in memory (made once per
// process under $TMPDIR or /tmp and removed again at exit), and the rest of
// an input taken a piece at a time, as a fake device's answers.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzzing {

// The folder and its removal at exit, together in one static object.
class Scratch {
 public:
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qentra-fuzz-XXXXXX";
    if (!mkdtemp(path_.data())) std::abort();
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

inline const std::string& ScratchFolder() {
  static const Scratch scratch;
  return scratch.Path();
}

// Replaces `path` with exactly `bytes`.
inline void PutFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
  std::fclose(file);
}

// The input's bytes not yet used.
struct Rest {
  const uint8_t* at = nullptr;
  const uint8_t* end = nullptr;
  size_t Left() const { return static_cast<size_t>(end - at); }
};

}  // namespace fuzzing
