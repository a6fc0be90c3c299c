// The IDE's project search over a generated tree of files, side by side with
// `grep -rn` on the same tree in the same run, and the makefile for a large
// project. QENTRA_BENCH_SEARCH_MB scales the tree (default 200 MB in 2,000
// files).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ide/core/makefile.h"
#include "ide/core/project_search.h"
#include "platform/file.h"
#include "platform/process.h"
#include "search_tree.h"

namespace {

namespace fs = std::filesystem;

using Tree = bench_support::SearchTree;

// The tree is made on the first call and kept until the program ends, so the searches and the
// greps read the same files. Both runners call this before their timed loop, which keeps the
// making of the tree out of the figures.
Tree& TheTree() {
  static Tree tree;
  return tree;
}

void RunSearch(benchmark::State& state, const std::string& text) {
  Tree& tree = TheTree();
  size_t results = 0;
  for (auto _ : state) {
    // A fresh search each time round, so no results carry over from the last one.
    ide::ProjectSearch search;
    search.StartSearch(text, tree.files, false);
    // The search advances a step at a time; the body is empty because Step does the work and
    // returns false at the end.
    while (search.Step()) {
    }
    results = search.Results().size();
  }
  state.counters["results"] = static_cast<double>(results);
}

void RunGrep(benchmark::State& state, const std::vector<std::string>& args) {
  Tree& tree = TheTree();
  size_t bytes = 0;
  for (auto _ : state) {
    platform::ProcessOptions o;
    o.argv = {"grep", "-rn"};
    // The caller's option and pattern go before the folder: grep -rn -F add_step, then the root.
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.argv.push_back(tree.root);
    o.out = platform::StreamMode::kPipe;
    // The C locale makes grep match plain bytes instead of the characters of the user's locale.
    std::vector<std::string> env{"LC_ALL=C", "PATH=/usr/bin:/bin"};
    o.env = env;
    std::string out;
    platform::RunAndCapture(o, out);
    // The result of the run is not looked at; an output_bytes of 0 is the sign that grep printed
    // nothing.
    bytes = out.size();
  }
  state.counters["output_bytes"] = static_cast<double>(bytes);
}

void BM_SearchLiteral(benchmark::State& state) { RunSearch(state, "add_step"); }
void BM_GrepLiteral(benchmark::State& state) { RunGrep(state, {"-F", "add_step"}); }
// Between the outer question marks stands the same pattern that BM_GrepRegex hands to grep -E, so
// the two can be compared.
void BM_SearchRegex(benchmark::State& state) { RunSearch(state, "?call[a-z]* +add_[a-z]+?"); }
void BM_GrepRegex(benchmark::State& state) { RunGrep(state, {"-E", "call[a-z]* +add_[a-z]+"}); }

// Without a leading text the pattern itself walks the file.
void BM_SearchRegexNoPrefix(benchmark::State& state) { RunSearch(state, "?[a-z]+ +add_st[a-z]+?"); }
void BM_GrepRegexNoPrefix(benchmark::State& state) { RunGrep(state, {"-E", "[a-z]+ +add_st[a-z]+"}); }

// Each search is registered just before its grep, which puts the pair side by side in the report.
BENCHMARK(BM_SearchLiteral)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GrepLiteral)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchRegex)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GrepRegex)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchRegexNoPrefix)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GrepRegexNoPrefix)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Makefile1000Files(benchmark::State& state) {
  ide::ChipList chips;
  ide::CChipDB chip;
  chip.m_strName = chip.m_strChipType = chip.m_strInclude = "TQ71F000";
  chip.m_packages = {"QFP64"};
  chips.chips.push_back(chip);
  ide::IdeContext context;
  // The context holds only a pointer, so chips must outlive the context and the document made from
  // it.
  context.chips = &chips;
  ide::CIdeDoc doc(context);
  doc.m_bOpen = 1;
  doc.m_strProjectName = "Big";
  doc.m_strDirectory = "/work/projects/Big";
  for (int i = 0; i < 1000; ++i) {
    ide::CSrcInfo e;
    e.m_nType = ide::kTypeAsm;
    e.m_strPath = doc.m_strDirectory + "/src/module" + std::to_string(i) + ".S";
    // Each source names five of 50 shared headers, wrapping at the end: module 49 takes h49, h0,
    // h1, h2 and h3. Over 1000 sources each header is named 100 times.
    for (int j = 0; j < 5; ++j) e.m_includes.push_back(doc.m_strDirectory + "/inc/h" + std::to_string((i + j) % 50) + ".inc");
    doc.m_sources.push_back(e);
  }
  ide::MakefileSettings settings{"/opt/qentra/IDE", nullptr};
  size_t size = 0;
  for (auto _ : state) {
    ide::MakefileText m = ide::GenerateMakefile(doc, settings);
    size = m.text.size();
    benchmark::DoNotOptimize(m.text.data());
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Makefile1000Files)->Unit(benchmark::kMillisecond);

}  // namespace
