// Search in project files, a slice of files per step (the window's timer
// tick or idle pass), a text or, written between question marks, a regular
// expression, and the results as "file(line):text" lines.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct MYREG;

namespace ide {

inline constexpr const char* kSearchComplete = "    ======== Complete ========";
inline constexpr size_t kSearchHistorySize = 10;

class ProjectSearch {
 public:
  ProjectSearch() = default;
  ~ProjectSearch();
  ProjectSearch(const ProjectSearch&) = delete;
  ProjectSearch& operator=(const ProjectSearch&) = delete;

  // An empty text only empties the queue; the results stay. Otherwise the
  // results are emptied and the files queued.
  void StartSearch(const std::string& text, const std::vector<std::string>& files,
                   bool ignore_case);
  // Searches the next queued file; false when the queue was empty.
  bool Step();
  // Searches queued files until `budget` has passed, one file at least;
  // false when the queue was empty.
  bool Step(std::chrono::steady_clock::duration budget);
  bool Done() const { return queue_.empty(); }
  bool UsesPattern() const { return pattern_ != nullptr; }
  const std::string& SearchText() const { return text_; }

  const std::vector<std::string>& Results() const { return results_; }
  std::string ResultsText() const;

 private:
  void SearchBuffer(const std::string& file, const std::string& data);
  void SearchLiteral(const std::string& file, const std::string& data);
  void SearchPattern(const std::string& file, const std::string& data);
  void AddResult(const std::string& file, size_t line_no, std::string_view line);

  std::deque<std::string> queue_;
  std::string text_;
  bool ignore_case_ = false;
  bool whole_buffer_ = false;  // the pattern can be searched for across lines first
  std::string prefix_;         // plain text every match holds, found without the pattern
  MYREG* pattern_ = nullptr;
  std::vector<std::string> results_;
};

// The file and line of a result line: the first "(" followed by a number,
// ")", ":" and one more character decides.
std::optional<std::pair<std::string, int>> ParseSearchResult(const std::string& line);
// Puts `text` at the top of the combo's list, once, keeping 10 items.
void AddToSearchHistory(std::vector<std::string>& history, const std::string& text);

}  // namespace ide
