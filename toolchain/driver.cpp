/*
 * Turns one parsed command line into an exit code by taking one of four paths: print a text,
 * preprocess, compile each source, or link. Compiling and linking share one routine that loads a
 * source, parses it and lays it out, so a source given straight to a link meets the same checks as
 * one built with -c. The link path gathers units, archive members and script parts first, and
 * hands them to the linker only when none of that gave an error. Output files are written last,
 * from text held complete in memory.
 */
#include "toolchain/driver.h"

#include <unistd.h>

#include <cstdio>

#include "platform/file.h"
#include "platform/path.h"
#include "platform/strformat.h"
#include "toolchain/default_script.h"
#include "toolchain/driver_options.h"
#include "toolchain/link_inputs.h"
#include "toolchain/linker.h"
#include "toolchain/preprocessor.h"
#include "toolchain/standin_object.h"

namespace toolchain {

using platform::StrPrintf;

namespace {

// This is a printf format: it needs exactly one %s, filled with the program name.
constexpr char kVersionText[] =
    "%s (Qentra tool chain stand-in) 1.0\n"
    "This is a stand-in for the GNU tool chain for the Qentra core. It assembles\n"
    "and links assembler sources only; C and C++ need the real compiler.\n";

// The buffer is cut at the terminating NUL that getcwd writes, since otherwise the string would
// keep all 4096 bytes. If getcwd fails, for instance because the path is too long, the result is
// ".".
std::string CurrentFolder() {
  std::string cwd(4096, '\0');
  if (!::getcwd(cwd.data(), cwd.size())) return ".";
  cwd.resize(std::char_traits<char>::length(cwd.c_str()));
  return cwd;
}

bool IsSource(InputLanguage l) {
  return l == InputLanguage::kAssembler || l == InputLanguage::kAssemblerWithCpp ||
         l == InputLanguage::kC || l == InputLanguage::kCxx;
}

// Values the compile step cannot know (labels, other sources' symbols)
// wait for the link; equates of constants are checked now.
class CompileContext : public ExprContext {
 public:
  explicit CompileContext(AssemblyUnit& unit) : unit_(unit) {}
  std::optional<int64_t> SymbolValue(const std::string& name, std::string& error) override {
    auto it = unit_.Symbols().find(name);
    // Only an equate defined in this unit has a value now. It is evaluated through this same
    // context, so an equate that in turn names a label is deferred too. Labels (section 0 or
    // higher) and undefined names fall through.
    if (it != unit_.Symbols().end() && it->second.defined && it->second.section < 0)
      return unit_.LocalValue(name, *this, error);
    // The flag tells a value that must wait for the link from a real error, as both return nullopt
    // with a text. It stays set until ClearDeferred.
    deferred_ = true;
    error = "`" + name + "' is not known before the link";
    return std::nullopt;
  }
  std::optional<int64_t> DotValue(std::string& error) override {
    deferred_ = true;
    error = "'.' is not known before the link";
    return std::nullopt;
  }
  bool Deferred() const override { return deferred_; }
  void ClearDeferred() override { deferred_ = false; }
  bool DotIsProvisional() const override { return true; }

 private:
  AssemblyUnit& unit_;
  bool deferred_ = false;
};

// Runs one command line. Its methods return the process exit code, 0 or 1, except Compile, which
// reports through its diagnostics, and FindLibrary.
class Driver {
 public:
  Driver(std::string program, DriverOptions options)
      : program_(std::move(program)), options_(std::move(options)) {}

  int Run() {
    if (options_.version) {
      std::printf(kVersionText, program_.c_str());
      return 0;
    }
    if (options_.help) {
      std::printf("Usage: %s [options] file...\n", program_.c_str());
      return 0;
    }
    if (options_.inputs.empty()) {
      std::fprintf(stderr, "%s: fatal error: no input files\ncompilation terminated.\n",
                   program_.c_str());
      return 1;
    }
    // Tested before the language check below, so -E also takes C and C++ sources, and it wins over
    // -c.
    if (options_.preprocess_only) return Preprocess();
    // All inputs are checked before any is built, so a C file late in the list stops the run
    // before an object is written.
    for (const auto& in : options_.inputs) {
      InputLanguage l = LanguageOf(in);
      if (l == InputLanguage::kC || l == InputLanguage::kCxx) {
        // In the file:line form, so that a build console opens the file.
        std::fprintf(stderr,
                     "%s:1: error: %s compilation needs the Qentra GNU %s compiler, which is "
                     "not installed; this stand-in builds assembler sources only (%s)\n",
                     in.path.c_str(), l == InputLanguage::kC ? "C" : "C++",
                     l == InputLanguage::kC ? "C" : "C++", program_.c_str());
        return 1;
      }
    }
    return options_.compile_only ? CompileAll() : Link();
  }

 private:
  int Fail(const std::string& message) {
    std::fprintf(stderr, "%s: error: %s\n", program_.c_str(), message.c_str());
    return 1;
  }

  // Joins the output of all inputs in command-line order and writes it only when every one
  // succeeded; a failure leaves the output file untouched.
  int Preprocess() {
    std::string all;
    for (const auto& in : options_.inputs) {
      std::string out, error;
      InputLanguage l = LanguageOf(in);
      bool assembler = l == InputLanguage::kAssembler || l == InputLanguage::kAssemblerWithCpp;
      if (!RunPreprocessor(in.path, assembler, options_.cpp_args, out, error)) return Fail(error);
      all += out;
    }
    if (options_.output.empty() || options_.output == "-") {
      std::fwrite(all.data(), 1, all.size(), stdout);
      return 0;
    }
    std::string error;
    if (!platform::AtomicWriteFile(options_.output, all, &error))
      return Fail(options_.output + ": " + error);
    return 0;
  }

  // Preprocesses (for .S) and checks one source.
  bool Compile(const DriverInput& in, StandinSource& source, AssemblyUnit& unit,
               Diagnostics& diags) {
    // The path and the folder go into the object along with the text, so that the link can still
    // name the source as it was given here.
    source.source_name = in.path;
    source.comp_dir = CurrentFolder();
    std::string error;
    if (LanguageOf(in) == InputLanguage::kAssemblerWithCpp) {
      if (!RunPreprocessor(in.path, true, options_.cpp_args, source.text, error)) {
        diags.Error(program_ + ": error: " + error);
        return false;
      }
    } else if (!platform::ReadWholeFile(in.path, source.text, &error)) {
      diags.Error(program_ + ": error: " + in.path + ": " + error);
      return false;
    }
    // A parse error ends the check here, because layout and values would rest on incomplete
    // statements.
    if (!ParseStandinUnit(source.text, in.path, in.path, unit, diags)) return false;
    // Lay out with what is known now, then check every value that does not
    // wait for the link.
    CompileContext ctx(unit);
    // The first pass runs silently to give statements their offsets and sizes; the second starts
    // from those and reports what is still wrong.
    unit.LayoutPass(ctx, nullptr);
    unit.LayoutPass(ctx, &diags);
    // The bytes are thrown away. The call is made for the errors it adds to diags when the final
    // values are encoded.
    for (size_t s = 0; s < unit.Sections().size(); ++s) unit.SectionBytes(s, ctx, diags);
    // This is also false when diags already held errors on entry, which matters to Link, where all
    // inputs share one collection.
    return !diags.HasErrors();
  }

  // Inputs that are not sources are passed over. Each source has its own diagnostics, so one bad
  // file does not keep the others from being built, but the exit code is then 1.
  int CompileAll() {
    std::vector<DriverInput> sources;
    for (const auto& in : options_.inputs)
      if (IsSource(LanguageOf(in))) sources.push_back(in);
    // One output name cannot serve several objects: each would overwrite the one before.
    if (sources.size() > 1 && !options_.output.empty())
      return Fail("cannot specify '-o' with '-c', '-S' or '-E' with multiple files");
    int result = 0;
    for (const auto& in : sources) {
      Diagnostics diags;
      StandinSource source;
      AssemblyUnit unit;
      if (!Compile(in, source, unit, diags)) {
        diags.Print();
        result = 1;
        continue;
      }
      std::string out = options_.output;
      if (out.empty()) out = platform::SplitPath(in.path).name + ".o";
      std::string error;
      if (!platform::AtomicWriteFile(out, WriteStandinObject(source, unit), &error))
        result = Fail(out + ": " + error);
    }
    return result;
  }

  // The first match in -L order wins: for -lfoo each folder is searched for libfoo.a. No folder is
  // searched by default, and an empty result means not found.
  std::string FindLibrary(const std::string& name) {
    for (const auto& dir : options_.library_dirs) {
      std::string p = platform::JoinPath(dir, "lib" + name + ".a");
      if (platform::IsRegularFile(p)) return p;
    }
    return {};
  }

  // Errors from reading inputs, libraries and scripts are collected in one list, so a single run
  // shows them all before the link is given up.
  int Link() {
    Diagnostics diags;
    LinkRequest request;
    request.entry = options_.entry;
    request.cross_reference = options_.cross_reference;
    std::vector<LinkUnit> members;
    for (const auto& in : options_.inputs) {
      if (IsSource(LanguageOf(in))) {
        LinkUnit u;
        u.unit = std::make_unique<AssemblyUnit>();
        StandinSource source;
        if (Compile(in, source, *u.unit, diags)) {
          u.source_name = source.source_name;
          u.comp_dir = source.comp_dir;
          request.units.push_back(std::move(u));
        }
        continue;
      }
      // An input that is not a source may add units, archive members or script parts, so all three
      // go along.
      ReadLinkInput(in.path, request.units, members, request.script, diags);
    }
    // Libraries are read after all inputs, wherever -l stood on the command line.
    for (const auto& lib : options_.libraries) {
      std::string path = FindLibrary(lib);
      if (path.empty()) {
        diags.Error(program_ + ": error: cannot find -l" + lib);
        continue;
      }
      ReadLinkInput(path, request.units, members, request.script, diags);
    }
    // -T scripts come first: an implicit script among the inputs only adds.
    LinkerScript main_script;
    for (const auto& s : options_.scripts) {
      std::string text, error;
      if (!platform::ReadWholeFile(s, text, &error)) {
        diags.Error(program_ + ": error: cannot open linker script file " + s + ": " + error);
        continue;
      }
      ParseLinkerScript(text, s, main_script, diags);
    }
    // Only -T replaces the built-in memory map. A script found among the inputs is added to that
    // map, not used in its place.
    if (options_.scripts.empty())
      ParseLinkerScript(kDefaultLinkerScript, "<default>", main_script, diags);
    for (auto& m : request.script.memory) main_script.memory.push_back(std::move(m));
    for (auto& i : request.script.items) main_script.items.push_back(std::move(i));
    // An entry set by the main script is kept; the implicit script's entry, with its place, only
    // fills the gap.
    if (main_script.entry.empty()) {
      main_script.entry = request.script.entry;
      main_script.entry_place = request.script.entry_place;
    }
    request.script = std::move(main_script);
    if (diags.HasErrors()) {
      diags.Print();
      return 1;
    }
    // This waits until every input and library has been read, so that it works on the full list of
    // units.
    ResolveArchiveMembers(request.units, members);
    Linker linker(request);
    std::string image;
    // The image is built only after a successful run. Writing it can add errors too, hence the
    // second check of diags before any file is created.
    if (linker.Run(diags)) image = linker.WriteExecutable(diags);
    diags.Print();
    if (diags.HasErrors()) return 1;
    std::string out = options_.output.empty() ? "a.out" : options_.output;
    std::string error;
    if (!platform::AtomicWriteFile(out, image, &error)) return Fail(out + ": " + error);
    if (!options_.map_file.empty() &&
        !platform::AtomicWriteFile(options_.map_file, linker.MapText(), &error))
      return Fail(options_.map_file + ": " + error);
    return 0;
  }

  std::string program_;
  DriverOptions options_;
};

}  // namespace

// Option errors end here with exit code 1, before a Driver exists.
int RunDriver(const std::string& program, const std::vector<std::string>& args) {
  DriverOptions options;
  std::string error;
  if (!ParseDriverOptions(args, options, error)) {
    std::fprintf(stderr, "%s: error: %s\n", program.c_str(), error.c_str());
    return 1;
  }
  return Driver(program, std::move(options)).Run();
}

}  // namespace toolchain
