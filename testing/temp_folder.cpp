/*
 * Claims a fresh directory through mkdtemp on construction; the other methods resolve names
 * against that one path until the destructor deletes the tree.
 */
#include "testing/temp_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

TempFolder::TempFolder() {
  const char* base = getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qentra-test-XXXXXX";
  // mkdtemp overwrites the X's in place, so tmpl holds the real name only after this call.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // With ec a failed removal is dropped instead of throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string TempFolder::File(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string TempFolder::Write(std::string_view name, std::string_view bytes) const {
  std::string p = File(name);
  // Lets name hold subfolders: "a/b.txt" makes a first.
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

std::string TempFolder::Read(std::string_view name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream ss;
  // A file that cannot be opened reads as an empty string, just like an empty one.
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace testing_support
