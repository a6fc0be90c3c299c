/*
 * Translates gcc-style arguments into a DriverOptions in two steps. The first walks the command
 * line, stores driver options and inputs, and sets aside whatever is meant for the linker; the
 * second reads those linker items as a list of their own. The order of the tests matters, as many
 * of them match by prefix only. Inputs keep the -x language in force where they stood, and
 * LanguageOf later settles the rest by extension.
 */
#include "toolchain/driver_options.h"

#include "platform/path.h"
#include "platform/text.h"

namespace toolchain {

namespace {

// Calling rfind with position 0 compares at the start only and does not search the rest of the
// string.
bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// "none" is a valid name and sets kNone, which sends later inputs back to their extensions. An
// unknown name leaves `out` as it was.
bool LanguageByName(const std::string& name, InputLanguage& out) {
  static const struct {
    const char* name;
    InputLanguage language;
  } kLanguages[] = {
      {"none", InputLanguage::kNone},
      {"c", InputLanguage::kC},
      {"c-header", InputLanguage::kC},
      {"c++", InputLanguage::kCxx},
      {"c++-header", InputLanguage::kCxx},
      {"assembler", InputLanguage::kAssembler},
      {"assembler-with-cpp", InputLanguage::kAssemblerWithCpp},
  };
  for (const auto& l : kLanguages)
    if (name == l.name) {
      out = l.language;
      return true;
    }
  return false;
}

// Reads the option at items[i]. When it takes a separate argument, i is moved onto that argument,
// so the caller's ++i steps past both.
bool LinkerOption(const std::vector<std::string>& items, size_t& i, DriverOptions& out,
                  std::string& error) {
  const std::string& o = items[i];
  auto next = [&](std::string& value) {
    if (i + 1 >= items.size()) {
      error = "missing argument to linker option '" + o + "'";
      return false;
    }
    value = items[++i];
    return true;
  };
  if (StartsWith(o, "-Map=") || StartsWith(o, "--Map=")) {
    // The cut is at the first '=', so a file name that contains '=' itself stays whole.
    out.map_file = o.substr(o.find('=') + 1);
    return true;
  }
  if (o == "-Map" || o == "--Map") return next(out.map_file);
  if (o == "--cref") {
    out.cross_reference = true;
    return true;
  }
  if (StartsWith(o, "--entry=")) {
    out.entry = o.substr(8);
    return true;
  }
  if (o == "-e" || o == "--entry") return next(out.entry);
  if (StartsWith(o, "-T") && o.size() > 2) {
    out.scripts.push_back(o.substr(2));
    return true;
  }
  if (o == "-T") {
    std::string s;
    if (!next(s)) return false;
    out.scripts.push_back(s);
    return true;
  }
  // These are accepted without effect; nothing is stored for them.
  if (o == "-N" || o == "--no-warn-mismatch" || o == "--gc-sections" || o == "-static" ||
      o == "--no-gc-sections")
    return true;
  error = "unrecognized linker option '" + o + "'";
  return false;
}

}  // namespace

bool ParseDriverOptions(const std::vector<std::string>& args, DriverOptions& out,
                        std::string& error) {
  InputLanguage language = InputLanguage::kNone;
  std::vector<std::string> linker_items;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The value of "-o x" style options: joined or the next argument.
    auto value = [&](size_t prefix, std::string& v) {
      // `prefix` is the length of the option's name: "-ofoo" with 2 gives "foo", while a bare "-o"
      // takes the next argument and moves i over it.
      if (a.size() > prefix) {
        v = a.substr(prefix);
        return true;
      }
      if (i + 1 >= args.size()) {
        error = "missing argument to '" + a + "'";
        return false;
      }
      v = args[++i];
      return true;
    };
    if (a.empty() || a[0] != '-' || a == "-") {
      if (a == "-") {
        error = "standard input is not supported by this stand-in";
        return false;
      }
      // The language is the one set by the latest -x before this input, so -x does not reach back
      // to earlier files.
      out.inputs.push_back({a, language});
      continue;
    }
    std::string v;
    if (a == "-c")
      out.compile_only = true;
    else if (a == "-E")
      out.preprocess_only = true;
    else if (a == "--version")
      out.version = true;
    else if (a == "--help")
      out.help = true;
    else if (StartsWith(a, "-o")) {
      if (!value(2, out.output)) return false;
    } else if (StartsWith(a, "-I") || StartsWith(a, "-D") || StartsWith(a, "-U")) {
      if (!value(2, v)) return false;
      // Both spellings are stored joined, so "-I inc" and "-Iinc" each become the single argument
      // "-Iinc". One list keeps -D and -U in their order, on which the result of preprocessing
      // depends.
      out.cpp_args.push_back(a.substr(0, 2) + v);
    } else if (StartsWith(a, "-finput-charset=") || StartsWith(a, "-fexec-charset=")) {
      // This must stand before the general -f test further down, which would drop the option.
      out.cpp_args.push_back(a);
    } else if (StartsWith(a, "-x")) {
      if (!value(2, v)) return false;
      if (!LanguageByName(v, language)) {
        error = "language " + v + " not recognized";
        return false;
      }
    } else if (StartsWith(a, "-L")) {
      if (!value(2, v)) return false;
      out.library_dirs.push_back(v);
    } else if (StartsWith(a, "-l")) {
      if (!value(2, v)) return false;
      out.libraries.push_back(v);
    } else if (StartsWith(a, "-T")) {
      if (!value(2, v)) return false;
      out.scripts.push_back(v);
    } else if (StartsWith(a, "-Wl,")) {
      // "-Wl,-Map,out.map" adds the two items "-Map" and "out.map". Empty items, as from a doubled
      // comma, are dropped.
      for (const auto& item : platform::SplitString(a.substr(4), ','))
        if (!item.empty()) linker_items.push_back(item);
    } else if (a == "-Xlinker") {
      // The name was matched in full and is 8 characters long, so the value is always the next
      // argument.
      if (!value(8, v)) return false;
      linker_items.push_back(v);
    } else if (a == "-nostartfiles") {
      out.no_start_files = true;
    } else if (a == "-nostdlib" || a == "-nodefaultlibs" || a == "-static" || a == "-pipe" ||
               a == "-m32bit-pointers" || a == "-v") {
      // Nothing to do for these here.
    } else if (StartsWith(a, "-g") || StartsWith(a, "-O") || StartsWith(a, "-std=") ||
               StartsWith(a, "-f") || StartsWith(a, "-Wa,") ||
               (StartsWith(a, "-W") && !StartsWith(a, "-Wl"))) {
      // Debug, optimisation, warning and code-generation options do not
      // change what an assembler source becomes.
    } else {
      error = "unrecognized command-line option '" + a + "'";
      return false;
    }
  }
  // Linker items are read only after the whole command line, so an option and its argument may
  // come from two separate -Wl or -Xlinker options. Scripts named this way therefore follow those
  // given by a plain -T.
  for (size_t i = 0; i < linker_items.size(); ++i)
    if (!LinkerOption(linker_items, i, out, error)) return false;
  return true;
}

// Never returns kNone: an extension missing from the table gives kObject.
InputLanguage LanguageOf(const DriverInput& input) {
  if (input.language != InputLanguage::kNone) return input.language;
  std::string ext = platform::SplitPath(input.path).ext;
  static const struct {
    const char* ext;
    bool case_matters;
    InputLanguage language;
  } kExtensions[] = {
      {".S", true, InputLanguage::kAssemblerWithCpp},
      {".sx", false, InputLanguage::kAssemblerWithCpp},
      {".s", true, InputLanguage::kAssembler},
      {".c", true, InputLanguage::kC},
      {".C", true, InputLanguage::kCxx},
      {".cpp", false, InputLanguage::kCxx},
      {".cc", false, InputLanguage::kCxx},
      {".cxx", false, InputLanguage::kCxx},
      {".c++", false, InputLanguage::kCxx},
  };
  // Case counts where it carries meaning: ".S" is preprocessed and ".s" is not, ".c" is C and ".C"
  // is C++. The others match in any case, so ".CPP" is C++ as well.
  for (const auto& e : kExtensions)
    if (e.case_matters ? ext == e.ext : platform::EqualsNoCase(ext, e.ext)) return e.language;
  return InputLanguage::kObject;  // objects, .opt, .crd, .pkg: decided by their bytes
}

}  // namespace toolchain
