// The tree of sources the search benchmarks go through: 2,000 files of
// assembler lines, one in 200 a call of add_step, in 20 folders.
// QENTRA_BENCH_SEARCH_MB scales it (default 200 MB).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/file.h"

namespace bench_support {

// Writes a tree of generated sources to disk on construction and deletes it on destruction, so
// root and the paths in files are valid only during the object's lifetime.
struct SearchTree {
  static constexpr int kFiles = 2000;
  std::string root;
  std::vector<std::string> files;

  SearchTree() {
    namespace fs = std::filesystem;
    const char* mb = std::getenv("QENTRA_BENCH_SEARCH_MB");
    // The shift turns megabytes into bytes: 200 gives 209,715,200, so 104,857 per file.
    // Non-numeric text counts as 0 and leaves the files empty.
    const size_t total = static_cast<size_t>(mb ? std::atol(mb) : 200) << 20;
    const size_t per_file = total / kFiles;
    root = (fs::temp_directory_path() / ("qentra-search-bench-" + std::to_string(::getpid()))).string();
    fs::create_directories(root);
    // The fixed seed gives the same text on every run at a given size, keeping timings comparable.
    std::mt19937 rng(1);
    for (int i = 0; i < kFiles; ++i) {
      std::string text;
      // The last line may run past per_file; the spare 100 bytes hold it without reallocation.
      text.reserve(per_file + 100);
      while (text.size() < per_file) {
        const unsigned r = rng();
        if (r % 200 == 0) {
          text += "        callf   add_step            // the step routine\n";
        } else {
          text += "        mov     r" + std::to_string(r % 14) + ", #" + std::to_string(r % 4096) +
                  "        // load word " + std::to_string(r % 100000) + "\n";
        }
      }
      // File 27 becomes d7/f27.S.
      const std::string dir = root + "/d" + std::to_string(i % 20);
      fs::create_directories(dir);
      files.push_back(dir + "/f" + std::to_string(i) + ".S");
      platform::AtomicWriteFile(files.back(), text);
    }
  }
  ~SearchTree() { std::filesystem::remove_all(root); }
  // A copy's destructor would delete the folder still used by the original.
  SearchTree(const SearchTree&) = delete;
  SearchTree& operator=(const SearchTree&) = delete;
};

}  // namespace bench_support
