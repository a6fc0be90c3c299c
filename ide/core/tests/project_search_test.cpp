#include "ide/core/project_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "testing/temp_folder.h"

namespace ide {
namespace {

std::vector<std::string> Search(const std::vector<std::string>& files, const std::string& text,
                                bool ignore_case, unsigned workers = 0) {
  ProjectSearch search;
  search.SetWorkers(workers);
  search.StartSearch(text, files, ignore_case);
  while (search.Step()) {
  }
  return search.Results();
}

TEST(ProjectSearchTest, TextsAndPatternsAsOneTable) {
  testing_support::TempFolder temp;
  const std::string f = temp.Write("a.S", "main\nMain x\nmaxn\n  MAIN\n12ab\n\nend");
  const std::string g = temp.Write("b.S", "line one\r\nends main\r\n");
  struct Case {
    std::string text;
    bool nocase;
    std::vector<std::string> hits;
  };
  const Case cases[] = {
      {"main", false, {"a.S(1):main", "b.S(2):ends main"}},
      {"main", true, {"a.S(1):main", "a.S(2):Main x", "a.S(4):  MAIN", "b.S(2):ends main"}},
      {"?ma.n?", false, {"a.S(1):main", "a.S(3):maxn", "b.S(2):ends main"}},
      {"??", false, {}},
      {"?a?", false, {"a.S(1):main", "a.S(2):Main x", "a.S(3):maxn", "a.S(5):12ab", "b.S(2):ends main"}},
      // Upper-cased before it is compiled: \d becomes \D.
      {"?^\\d+$?", true, {"a.S(1):main", "a.S(2):Main x", "a.S(3):maxn", "a.S(4):  MAIN", "a.S(7):end",
                           "b.S(1):line one", "b.S(2):ends main"}},
      {"?^$?", false, {"a.S(6):"}},
      {"?maxnn*?", false, {"a.S(3):maxn"}},
      {"?ain|xn?", false, {"a.S(1):main", "a.S(2):Main x", "a.S(3):maxn", "b.S(2):ends main"}},
      {"?[a-z]+ main$?", false, {"b.S(2):ends main"}},
      {"?ma{1,3}in?", false, {"a.S(1):main", "b.S(2):ends main"}},
      {"?main$?", false, {"a.S(1):main", "b.S(2):ends main"}},  // CR LF lines too
      {"main   ", false, {"a.S(1):main", "b.S(2):ends main"}},  // trailing blanks go
      {" MAIN", false, {"a.S(4):  MAIN"}},                      // leading ones stay
      {"?[?", false, {}},                                        // no pattern: plain text
      {"end", false, {"a.S(7):end", "b.S(2):ends main"}},       // last line without LF
      {"n\ne", false, {}},
  };
  // The same with threads of the search's own.
  for (const unsigned workers : {0u, 3u}) {
    for (const Case& c : cases) {
      std::vector<std::string> hits;
      for (const std::string& r : Search({f, temp.File("missing.S"), g}, c.text, c.nocase, workers)) {
        hits.push_back(r.rfind(temp.Path() + "/", 0) == 0 ? r.substr(temp.Path().size() + 1) : r);
      }
      ASSERT_FALSE(hits.empty()) << c.text << " " << workers;
      EXPECT_EQ(hits.back(), kSearchComplete) << c.text << " " << workers;
      hits.pop_back();
      EXPECT_EQ(hits, c.hits) << c.text << " " << workers;
    }
  }
}

// A text found in lines of every length and at every place in them, the
// file's end without a line end too, as a line-by-line search finds it.
TEST(ProjectSearchTest, TextsAnywhereInLinesOfAnyLength) {
  testing_support::TempFolder temp;
  std::mt19937 rng(7);
  std::string data;
  // Short lines first, then long ones.
  for (int i = 0; i < 20000; ++i) data += i < 10000 && i % 3 == 0 ? "ab\n"[rng() % 3] : rng() % 50 ? "ab"[rng() % 2] : '\n';
  data += "\nabababababababababababab\naab";  // the last line has no line end
  const std::string file = temp.Write("t.S", data);
  for (const std::string text : {"b", "ab", "ba", "aab", "abba", "aaaa", "babab", "abababababababababa"}) {
    std::vector<std::string> expected;
    size_t line_no = 1;
    for (size_t start = 0; start <= data.size(); ++line_no) {
      const size_t nl = std::min(data.find('\n', start), data.size());
      const std::string line = data.substr(start, nl - start);
      if (line.find(text) != std::string::npos)
        expected.push_back(file + "(" + std::to_string(line_no) + "):" + line);
      start = nl + 1;
    }
    expected.push_back(kSearchComplete);
    EXPECT_EQ(Search({file}, text, false), expected) << text;
  }
}

// Threads of the search's own: the results come in the files' order, each
// file's in its lines' order, however the threads finish; a new search, or
// an empty text, stops the running one.
TEST(ProjectSearchTest, WorkersGiveTheResultsInFileOrder) {
  testing_support::TempFolder temp;
  std::vector<std::string> files, expected;
  for (int i = 0; i < 60; ++i) {
    std::string text;
    // Files of very different sizes, so that the threads end out of order.
    const int lines = i % 7 == 0 ? 20000 : 3;
    for (int l = 1; l <= lines; ++l) text += l % 500 == 1 ? "hit " + std::to_string(l) + "\n" : "x\n";
    files.push_back(temp.Write("f" + std::to_string(i) + ".S", text));
    for (int l = 1; l <= lines; l += 500)
      expected.push_back(files.back() + "(" + std::to_string(l) + "):hit " + std::to_string(l));
  }
  expected.push_back(kSearchComplete);
  EXPECT_EQ(Search(files, "hit", false, 4), expected);

  ProjectSearch search;
  search.SetWorkers(2);
  search.StartSearch("hit", files, false);
  EXPECT_TRUE(search.Step());  // the first file's results, waited for
  EXPECT_EQ(search.Results(), std::vector<std::string>(expected.begin(), expected.begin() + 40));
  search.StartSearch("", files, false);
  EXPECT_TRUE(search.Done());
  EXPECT_EQ(search.Results().size(), 40u);  // the results stay
  EXPECT_FALSE(search.Step());
  search.StartSearch("hit", files, false);
  while (search.Step(std::chrono::milliseconds(5))) {
  }
  EXPECT_EQ(search.Results(), expected);
}

TEST(ProjectSearchTest, OneFilePerStepAndAnEmptyTextOnlyStops) {
  testing_support::TempFolder temp;
  const std::string f = temp.Write("a.c", "x\n");
  ProjectSearch search;
  search.StartSearch("x", {f, f}, false);
  EXPECT_TRUE(search.Step());
  EXPECT_EQ(search.Results().size(), 1u);
  search.StartSearch("", {f}, false);
  EXPECT_TRUE(search.Done());
  EXPECT_EQ(search.Results().size(), 1u);  // the results stay
  EXPECT_FALSE(search.Step());
}

TEST(ProjectSearchTest, ABudgetedStepSearchesFilesUntilItsTimeIsSpent) {
  testing_support::TempFolder temp;
  const std::string f = temp.Write("a.c", "x\n");
  ProjectSearch search;
  search.StartSearch("x", {f, f, f}, false);
  EXPECT_TRUE(search.Step(std::chrono::steady_clock::duration::zero()));  // one file at least
  EXPECT_EQ(search.Results().size(), 1u);
  EXPECT_TRUE(search.Step(std::chrono::hours(1)));
  EXPECT_TRUE(search.Done());
  ASSERT_EQ(search.Results().size(), 4u);
  EXPECT_EQ(search.Results().back(), kSearchComplete);
  EXPECT_FALSE(search.Step(std::chrono::hours(1)));
}

TEST(ProjectSearchTest, ResultLinesOpenTheRightFile) {
  using R = std::optional<std::pair<std::string, int>>;
  EXPECT_EQ(ParseSearchResult("/p/main.c(12):int x;"), R({"/p/main.c", 12}));
  EXPECT_EQ(ParseSearchResult("/p/a(b)(1).S(7):x"), R({"/p/a(b)(1).S", 7}));
  EXPECT_EQ(ParseSearchResult("/p/a(3):"), R());  // a matching empty line opens nothing
  EXPECT_EQ(ParseSearchResult(kSearchComplete), R());
}

TEST(ProjectSearchTest, HistoryKeepsTenDistinctTextsNewestFirst) {
  std::vector<std::string> h;
  for (int i = 0; i < 11; ++i) AddToSearchHistory(h, "t" + std::to_string(i));
  AddToSearchHistory(h, "t5");
  AddToSearchHistory(h, "");
  ASSERT_EQ(h.size(), 10u);
  EXPECT_EQ(h.front(), "t5");
  EXPECT_EQ(h[1], "t10");
  EXPECT_EQ(h.back(), "t1");
  EXPECT_EQ(std::count(h.begin(), h.end(), "t5"), 1);
}

}  // namespace
}  // namespace ide
