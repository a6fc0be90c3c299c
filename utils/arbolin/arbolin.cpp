/*
 * Turns a linker map into a dependency report: arguments are parsed, the map is read into memory
 * as a whole, its cross reference table becomes a link graph, and the tree writer walks that graph
 * into a sink. RunArbolin opens the output file before any of the map is parsed, so a path that
 * cannot be opened is told before that work starts. Failures go to the error callback and give a
 * nonzero code; the report itself flows in pieces and is not collected on this path.
 */
#include "utils/arbolin/arbolin.h"

#include "formats/text_writer.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "platform/write_failure.h"
#include "utils/arbolin/dependency_tree.h"
#include "utils/arbolin/link_graph.h"
#include "utils/arbolin/member_sizes.h"

namespace arbolin {
namespace {

using platform::StrPrintf;

const char kUsage[] =
    "Usage : Arbolin.exe map-file [output-file] [options]\n"
    "    [Options]  /FULL : Output full dependency tree\n";

constexpr uint64_t kMaxMapFile = uint64_t{1} << 30;

}  // namespace

bool ParseArbolinArguments(const std::vector<std::string>& args, ArbolinOptions& options,
                           std::string& message) {
  // Counts the arguments that are not options, so "/full a.map b.txt" and "a.map b.txt /full" both
  // give a.map as the map and b.txt as the output.
  int files = 0;
  for (const std::string& arg : args) {
    if (platform::IsOptionArgument(arg)) {
      // The option's first character is dropped before the comparison.
      if (platform::EqualsNoCase(std::string_view(arg).substr(1), "full")) {
        options.full = true;
        continue;
      }
      message = StrPrintf("ERROR : Unknown option(%s)\n", arg.c_str());
      return false;
    }
    if (files == 0) {
      options.map_path = arg;
    } else if (files == 1) {
      options.output_path = arg;
    } else {
      message = StrPrintf("ERROR : Unknown parameter(%s)\n", arg.c_str()) + kUsage;
      return false;
    }
    ++files;
  }
  if (files == 0) {
    message = kUsage;
    return false;
  }
  return true;
}

void ArbolinReport(const std::string& map_text, bool full, const std::string& folder,
                   const ReportSink& sink) {
  LinkGraph graph;
  // The graph owns the nodes the tree writer points to, so it must stay alive until the report is
  // written.
  ReadCrossReferenceTable(map_text, graph, folder);
  WriteDependencyTree(graph, full, ReadMemberSizes, sink);
}

std::string ArbolinReport(const std::string& map_text, bool full, const std::string& folder) {
  std::string report;
  ArbolinReport(map_text, full, folder, [&](std::string_view piece) { report += piece; });
  return report;
}

int RunArbolin(const std::vector<std::string>& args,
               const std::function<void(const std::string&)>& out,
               const std::function<void(const std::string&)>& err) {
  ArbolinOptions options;
  std::string message;
  if (!ParseArbolinArguments(args, options, message)) {
    err(message);
    return -1;
  }
  std::string map_text;
  if (!platform::ReadWholeFile(platform::ToSlashes(options.map_path), map_text, nullptr,
                               kMaxMapFile)) {
    err(StrPrintf("ERROR : Fail to open %s\n", options.map_path.c_str()));
    return 1;
  }
  // The report is a text file of the suite: CR LF, wherever it goes. It is
  // handed on as it is written, since a full report can be very large.
  const bool console = platform::EqualsNoCase(options.output_path, "con");
  // Built for the console too, but then neither opened nor committed.
  platform::AtomicFileWriter file(platform::ToSlashes(options.output_path));
  std::string why;
  if (!console && !file.Open(&why)) {
    err(StrPrintf("ERROR : Fail to open %s\n", options.output_path.c_str()) +
        platform::WriteFailureLine(why));
    return 2;
  }
  formats::CrLfWriter piece;
  ArbolinReport(map_text, options.full, {}, [&](std::string_view text) {
    piece.Text(text);
    if (console)
      out(piece.Bytes());
    else
      file.Append(piece.Bytes());
    // Emptied so that the next call hands on its own bytes only.
    piece.Clear();
  });
  if (!console && !file.Commit(&why)) {
    // Made but not written (a full disk): not an open failure.
    err(StrPrintf("ERROR : Fail to write %s (%s)\n", options.output_path.c_str(),
                  platform::WriteFailureReason(why).c_str()));
    return 2;
  }
  return 0;
}

}  // namespace arbolin
