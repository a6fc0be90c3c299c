// Search in project files, a slice of files per step (the window's timer
// tick or idle pass), a text or, written between question marks, a regular
// expression, and the results as "file(line):text" lines. With workers, a
// text is searched for by threads of the search's own and the steps take
// their results in file order; a pattern is always searched for by the
// steps (the expression library serves one thread).
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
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
  ProjectSearch();
  ~ProjectSearch();
  ProjectSearch(const ProjectSearch&) = delete;
  ProjectSearch& operator=(const ProjectSearch&) = delete;

  // The threads the searches for a text started from now on use; 0 (as
  // made): none, the steps search.
  void SetWorkers(unsigned workers) { workers_ = workers; }

  // An empty text only empties the queue; the results stay. Otherwise the
  // results are emptied and the files queued.
  void StartSearch(const std::string& text, const std::vector<std::string>& files,
                   bool ignore_case);
  // Searches the next queued file; false when the queue was empty. With
  // workers: takes the next file's results, waiting for them.
  bool Step();
  // Searches queued files until `budget` has passed, one file at least;
  // false when the queue was empty. With workers: waits until the budget has
  // passed or the last file is searched, then takes the results of the files
  // searched so far, in order (perhaps none).
  bool Step(std::chrono::steady_clock::duration budget);
  bool Done() const { return queue_.empty() && !background_; }
  bool UsesPattern() const { return pattern_ != nullptr; }
  const std::string& SearchText() const { return text_; }

  const std::vector<std::string>& Results() const { return results_; }
  std::string ResultsText() const;

 private:
  struct Background;
  using Lines = std::vector<std::string>;

  void SearchBuffer(const std::string& file, const std::string& data, Lines& out) const;
  void SearchLiteral(const std::string& file, const std::string& data, Lines& out) const;
  void SearchPattern(const std::string& file, const std::string& data, Lines& out) const;
  void StartBackground();
  void StopBackground();
  void TakeBackground(std::chrono::steady_clock::time_point until, bool one_file);

  unsigned workers_ = 0;
  std::unique_ptr<Background> background_;  // the workers' search, while it runs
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
