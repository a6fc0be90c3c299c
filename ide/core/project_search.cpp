#include "ide/core/project_search.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ide/regex/myreg.h"
#include "platform/file.h"
#include "platform/thread_priority.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace ide {
namespace {

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Whether matches found over the whole file stand for matches in single
// lines: not for anchors on the whole text or look-arounds, which see
// across a line end.
bool SearchableAcrossLines(const std::string& pattern) {
  for (const char* s : {"\\A", "\\z", "\\Z", "\\G", "\\K", "(?<", "(?=", "(?!", "\\n", "\\s",
                        "\\S", "\\D", "\\W", "\\H", "\\h", "\\R", "\\X", "[^", "\\p", "\\P"}) {
    if (pattern.find(s) != std::string::npos) return false;
  }
  return true;
}

// A plain text every match of the pattern holds, when it has one: the
// longest run of ordinary characters outside brackets and groups, short of
// a quantified last character. Patterns with alternatives or inline options
// have none.
std::string RequiredLiteral(const std::string& p) {
  if (p.find('|') != std::string::npos || p.find("(?") != std::string::npos ||
      p.find("\\Q") != std::string::npos)
    return {};
  std::string best, run;
  int depth = 0;
  auto end_run = [&](bool quantified) {
    if (quantified && !run.empty()) run.pop_back();
    if (run.size() > best.size()) best = run;
    run.clear();
  };
  for (size_t i = 0; i < p.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    const bool next_quantifies = i + 1 < p.size() && std::strchr("*+?{", p[i + 1]) != nullptr;
    if (c == '\\') {
      end_run(false);
      ++i;  // an escape stands for a class or a character: never plain here
      continue;
    }
    if (c == '[') {
      end_run(false);
      // Skip the bracket expression, nested ones included.
      int brackets = 1;
      for (++i; i < p.size() && brackets > 0; ++i) {
        if (p[i] == '\\') ++i;
        else if (p[i] == '[') ++brackets;
        else if (p[i] == ']') --brackets;
      }
      --i;
      continue;
    }
    if (c == '{') {  // an interval's digits are no text of the match
      end_run(false);
      while (i < p.size() && p[i] != '}') ++i;
      continue;
    }
    if (c == '(') { end_run(false); ++depth; continue; }
    if (c == ')') { end_run(false); --depth; continue; }
    if (c < 0x20 || std::strchr(".^$*+?{}]", c) != nullptr || depth != 0) {
      end_run(false);
      continue;
    }
    run += static_cast<char>(c);
    if (next_quantifies) end_run(true);
  }
  end_run(false);
  return best.size() >= 3 ? best : std::string();
}

// The line that holds `pos`, without its line end (and a CR before it).
std::string_view LineAt(const std::string& data, size_t pos, size_t& start, size_t& next) {
  const size_t nl_before = pos == 0 ? std::string::npos : data.rfind('\n', pos - 1);
  start = nl_before == std::string::npos ? 0 : nl_before + 1;
  const void* nl = std::memchr(data.data() + pos, '\n', data.size() - pos);
  size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - data.data()) : data.size();
  next = nl ? end + 1 : data.size();
  if (end > start && data[end - 1] == '\r') --end;
  return std::string_view(data.data() + start, end - start);
}

size_t CountLines(const char* from, const char* to) {
  size_t n = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time.
  const __m128i nl = _mm_set1_epi8('\n');
  for (; to - from >= 16; from += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    n += static_cast<size_t>(__builtin_popcount(
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, nl)))));
  }
#endif
  for (; from < to; ++from) n += *from == '\n';
  return n;
}

// Where `text` (two bytes or more) first stands in [hay, hay + n), or null:
// its first and last bytes are looked for at sixteen places at once, and
// the bytes between compared only where both stand.
const char* FindText(const char* hay, size_t n, std::string_view text) {
  const size_t k = text.size();
  size_t i = 0;
#if defined(__SSE2__)
  if (k >= 2) {
    const __m128i first = _mm_set1_epi8(text[0]);
    const __m128i last = _mm_set1_epi8(text[k - 1]);
    for (; i + k - 1 + 16 <= n; i += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + k - 1));
      unsigned mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
      for (; mask != 0; mask &= mask - 1) {
        const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
        if (std::memcmp(hay + at + 1, text.data() + 1, k - 2) == 0) return hay + at;
      }
    }
  }
#endif
  if (i >= n) return nullptr;
  return static_cast<const char*>(::memmem(hay + i, n - i, text.data(), k));
}

void AddResult(std::vector<std::string>& out, const std::string& file, size_t line_no,
               std::string_view line) {
  std::string row = file;
  platform::StrAppendf(row, "(%zu):", line_no);
  row.append(line);
  out.push_back(std::move(row));
}

}  // namespace

// The workers take the files in turn and leave each one's results in its
// slot; the steps take the slots in file order.
struct ProjectSearch::Background {
  std::vector<std::string> files;
  std::vector<Lines> slots;
  std::vector<uint8_t> ready;  // under `mutex`
  size_t ready_count = 0;      // under `mutex`
  size_t taken = 0;            // under `mutex`: the slots the steps took so far
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::thread> threads;
};

ProjectSearch::ProjectSearch() = default;

ProjectSearch::~ProjectSearch() {
  StopBackground();
  MyRegFree(pattern_);
}

void ProjectSearch::StartBackground() {
  auto b = std::make_unique<Background>();
  b->files.assign(queue_.begin(), queue_.end());
  queue_.clear();
  b->slots.resize(b->files.size());
  b->ready.assign(b->files.size(), 0);
  background_ = std::move(b);
  Background& bg = *background_;
  const unsigned count = static_cast<unsigned>(std::min<size_t>(workers_, bg.files.size()));
  for (unsigned t = 0; t < count; ++t) {
    bg.threads.emplace_back([this, &bg] {
      // The window's thread answers the user first.
      platform::LowerThreadPriority();
      std::string data;
      for (;;) {
        const size_t i = bg.next.fetch_add(1);
        if (i >= bg.files.size() || bg.stop.load()) return;
        Lines found;
        if (platform::ReadWholeFile(bg.files[i], data)) SearchBuffer(bg.files[i], data, found);
        std::lock_guard<std::mutex> lock(bg.mutex);
        bg.slots[i] = std::move(found);
        bg.ready[i] = 1;
        ++bg.ready_count;
        // A step waits for the next slot it takes, or for the last one.
        if (i == bg.taken || bg.ready_count == bg.files.size()) bg.changed.notify_one();
      }
    });
  }
}

void ProjectSearch::StopBackground() {
  if (!background_) return;
  background_->stop = true;
  for (std::thread& t : background_->threads) t.join();
  background_.reset();
}

void ProjectSearch::TakeBackground(std::chrono::steady_clock::time_point until, bool one_file) {
  Background& bg = *background_;
  const size_t n = bg.files.size();
  {
    std::unique_lock<std::mutex> lock(bg.mutex);
    // A budgeted step never waits past its budget: the window stays ready
    // to answer while a slow file is searched.
    if (one_file) {
      bg.changed.wait(lock, [&] { return bg.ready[bg.taken] != 0; });
    } else {
      bg.changed.wait_until(lock, until, [&] { return bg.ready_count == n; });
    }
    for (; bg.taken < n && bg.ready[bg.taken]; ++bg.taken) {
      Lines& found = bg.slots[bg.taken];
      results_.insert(results_.end(), std::make_move_iterator(found.begin()),
                      std::make_move_iterator(found.end()));
      Lines().swap(found);
      if (one_file) {
        ++bg.taken;
        break;
      }
    }
  }
  if (bg.taken < n) return;
  StopBackground();
  results_.push_back(kSearchComplete);
}

void ProjectSearch::StartSearch(const std::string& text, const std::vector<std::string>& files,
                                bool ignore_case) {
  StopBackground();
  if (text.empty()) {
    queue_.clear();
    return;
  }
  size_t end = text.size();
  while (end > 0 && IsWhite(text[end - 1])) --end;
  text_ = text.substr(0, end);
  ignore_case_ = ignore_case;
  if (ignore_case_) text_ = platform::ToUpperAscii(text_);
  queue_.assign(files.begin(), files.end());
  MyRegFree(pattern_);
  pattern_ = nullptr;
  if (text_.size() >= 3 && text_.front() == '?' && text_.back() == '?') {
    const std::string inner = text_.substr(1, text_.size() - 2);
    pattern_ = MyRegCompile(inner.c_str(), ignore_case_);
    whole_buffer_ = SearchableAcrossLines(inner);
    prefix_ = ignore_case_ ? std::string() : RequiredLiteral(inner);
  }
  results_.clear();
  if (workers_ > 0 && pattern_ == nullptr && !queue_.empty()) StartBackground();
}

bool ProjectSearch::Step() {
  if (background_) {
    TakeBackground({}, true);
    return true;
  }
  if (queue_.empty()) return false;
  const std::string file = std::move(queue_.front());
  queue_.pop_front();
  std::string data;
  if (platform::ReadWholeFile(file, data)) SearchBuffer(file, data, results_);
  if (queue_.empty()) results_.push_back(kSearchComplete);
  return true;
}

bool ProjectSearch::Step(std::chrono::steady_clock::duration budget) {
  const auto until = std::chrono::steady_clock::now() + budget;
  if (background_) {
    TakeBackground(until, false);
    return true;
  }
  if (!Step()) return false;
  while (!queue_.empty() && std::chrono::steady_clock::now() < until) Step();
  return true;
}

std::string ProjectSearch::ResultsText() const {
  std::string out;
  for (const std::string& line : results_) out += line + "\n";
  return out;
}

void ProjectSearch::SearchBuffer(const std::string& file, const std::string& data, Lines& out) const {
  if (pattern_) {
    SearchPattern(file, data, out);
  } else {
    SearchLiteral(file, data, out);
  }
}

void ProjectSearch::SearchLiteral(const std::string& file, const std::string& data, Lines& out) const {
  // Ignoring case, the lines are compared upper-cased and shown as read;
  // upper-casing keeps every offset.
  const std::string upper = ignore_case_ ? platform::ToUpperAscii(data) : std::string();
  const std::string& hay = ignore_case_ ? upper : data;
  size_t pos = 0, line_no = 1;
  const char* counted = hay.data();
  while (pos < hay.size()) {
    size_t at = pos;
    if (!text_.empty()) {
      const char* hit = FindText(hay.data() + pos, hay.size() - pos, text_);
      if (!hit) break;
      at = static_cast<size_t>(hit - hay.data());
    }
    size_t start, next;
    const std::string_view line = LineAt(data, at, start, next);
    line_no += CountLines(counted, hay.data() + start);
    counted = hay.data() + start;
    // A hit that runs into the line end is not in the line.
    if (at + text_.size() <= start + line.size()) AddResult(out, file, line_no, line);
    pos = next;
  }
}

void ProjectSearch::SearchPattern(const std::string& file, const std::string& data, Lines& out) const {
  // A CR before the line end makes '$' differ between the file and its lines.
  const bool across = prefix_.empty() && whole_buffer_ &&
                      std::memchr(data.data(), '\r', data.size()) == nullptr;
  size_t pos = 0, line_no = 1;
  const char* counted = data.data();
  while (pos < data.size()) {
    size_t at = pos;
    if (!prefix_.empty()) {
      // Only lines that hold the pattern's plain text can match.
      const char* hit = FindText(data.data() + pos, data.size() - pos, prefix_);
      if (!hit) break;
      at = static_cast<size_t>(hit - data.data());
    } else if (across) {
      size_t b = 0;
      if (!MyRegFind(pattern_, std::string_view(data).substr(pos), &b, nullptr)) break;
      at = pos + b;
    }
    size_t start, next;
    const std::string_view line = LineAt(data, at, start, next);
    if (start >= data.size()) break;  // after the last line end there is no line
    line_no += CountLines(counted, data.data() + start);
    counted = data.data() + start;
    if (MyRegSearch(0, pattern_, line, nullptr)) AddResult(out, file, line_no, line);
    pos = next;
  }
}

std::optional<std::pair<std::string, int>> ParseSearchResult(const std::string& line) {
  const std::string text = line.substr(0, 1000);
  for (size_t open = text.find('('); open != std::string::npos; open = text.find('(', open + 1)) {
    size_t i = open + 1;
    bool negative = i < text.size() && text[i] == '-';
    if (negative || (i < text.size() && text[i] == '+')) ++i;
    const size_t digits = i;
    long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000000) {
      value = value * 10 + (text[i] - '0');
      ++i;
    }
    if (i == digits) continue;
    if (i + 2 < text.size() && text[i] == ')' && text[i + 1] == ':')
      return std::make_pair(text.substr(0, open), static_cast<int>(negative ? -value : value));
  }
  return std::nullopt;
}

void AddToSearchHistory(std::vector<std::string>& history, const std::string& text) {
  if (text.empty()) return;
  history.insert(history.begin(), text);
  for (size_t i = 1; i < history.size();) {
    if (history[i] == text) {
      history.erase(history.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  if (history.size() > kSearchHistorySize) history.resize(kSearchHistorySize);
}

}  // namespace ide
