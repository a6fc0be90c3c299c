#include "ide/core/makefile.h"

#include "ide/core/ide_paths.h"
#include "ide/core/ide_resources.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"

namespace ide {
namespace {

bool ShellSafe(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80 ||
         c == '_' || c == '.' || c == '/' || c == '+' || c == '-' || c == ',' || c == '@' || c == '%';
}

bool AllShellSafe(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (!ShellSafe(c)) return false;
  }
  return true;
}

// A name of the database or project that stands bare in recipes and paths.
bool IsPlainWord(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  }
  return true;
}

std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else if (c == '$') {
      out += "$$";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// A value as a make assignment keeps it: '$' and '#' escaped.
std::string MakeValue(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '$') out += '$';
    if (c == '#') out += '\\';
    out += c;
  }
  return out;
}

// The names the makefile gives to what lies outside it, each spelled once:
// its variables, the tools its recipes run, the files they make and the
// environment that changes it.
constexpr const char* kVarProjectName = "Project_Name";
constexpr const char* kVarCpuType = "Cpu_Type";
constexpr const char* kVarCustomerCode = "Customer_Code";
constexpr const char* kVarToolPath = "Tool_Path";
constexpr const char* kVarQentraHeader = "Qentra_Header";
constexpr const char* kToolAssembler = "Mnemra";
constexpr const char* kToolCompiler = "Compra";
constexpr const char* kToolPreprocessor = "Prepra";
constexpr const char* kToolConfigurator = "Kernora";
constexpr const char* kToolStripper = "Brevora";
constexpr const char* kToolLinker = "Linkora";
constexpr const char* kToolVectors = "Vectora";
constexpr const char* kToolHex = "Hexora";
constexpr const char* kToolRelease = "TALIS2";
constexpr const char* kToolPurge = "Purgora";
constexpr const char* kToolMake = "Makora";
constexpr const char* kEnvPointer32 = "IDEQNTS_32BIT_POINTER";
constexpr const char* kEnvStubs = "IDEQNTS_GEN_SIS";

// A make variable's value in a rule or recipe.
std::string Ref(const char* var) { return std::string("$(") + var + ")"; }
// The start of a recipe line that runs a tool of the tool folder.
std::string Run(const char* tool) { return "\t" + Ref(kVarToolPath) + "/" + tool; }

// What tells the two builds apart: their folder, their option variables
// and the script the user may add after the build.
struct Build {
  bool release;
  const char* folder;
  const char* asm_options;
  const char* c_options;
  const char* link_options;
  const char* after_script;  // run, when the user made it, after the build's last step
};
constexpr Build kBuilds[] = {
    {false, kDebugFolder, "Opt_Debug_Asm", "Opt_Debug_C", "Opt_Debug_Link", "After_Debug_Build.sh"},
    {true, kReleaseFolder, "Opt_Release_Asm", "Opt_Release_C", "Opt_Release_Link", "After_Release_Build.sh"},
};
// A file in a build's folder, "Debug/x".
std::string In(const Build& b, const char* file) { return std::string(b.folder) + "/" + file; }
// The recipe line that runs a build's after-script when it is there.
std::string RunAfterScript(const Build& b) {
  return std::string("\t$(if $(wildcard ") + b.after_script + "),sh ./" + b.after_script + ")\n";
}
// The include option that finds the kernel header a build generated.
std::string KernelInclude(const Build& b) { return std::string("-I") + b.folder; }

bool NonEmptyEnv(const MakefileSettings& s, const char* name) {
  if (!s.getenv) return false;
  std::optional<std::string> v = s.getenv(name);
  return v && !v->empty();
}

// A plain project name stands as $(Project_Name) in rules and recipes; any
// other is written out in each place, escaped for make there and quoted
// for the shell in recipes.
bool IsPlainProjectName(const std::string& name) {
  return AllShellSafe(name) && name.find('%') == std::string::npos;
}

// The package the project chose, when the chip has it.
const std::string* PackageOf(const CIdeDoc& doc, const CChipDB& chip) {
  if (doc.m_nPackage < 0 || static_cast<size_t>(doc.m_nPackage) >= chip.m_packages.size()) return nullptr;
  return &chip.m_packages[static_cast<size_t>(doc.m_nPackage)];
}

// Why the project's names cannot be written into a makefile; empty when
// they can.
std::string NameRefusal(const CIdeDoc& doc, const CChipDB& chip) {
  const std::string& name = doc.m_strProjectName;
  if (!IsPlainProjectName(name) &&
      (name.empty() || name.front() == ' ' || name.back() == ' ' ||
       !MakeRuleName(std::string(kDebugFolder) + "/" + name + ".elf", true)))
    return "The project name \"" + name +
           "\" cannot be used in a makefile: use letters, digits and the marks the project "
           "dialog takes.";
  if (!IsPlainWord(doc.m_strCustomerCode))
    return "The customer code \"" + doc.m_strCustomerCode +
           "\" cannot be used in a makefile: use letters and digits.";
  // The chip and the key are named, so that the database can be mended.
  const std::pair<const char*, const std::string*> words[] = {{"CHIP_TYPE", &chip.m_strChipType},
                                                              {"INCLUDE", &chip.m_strInclude}};
  for (const auto& [key, word] : words) {
    if (!IsPlainWord(*word))
      return "The chip \"" + chip.m_strName + "\" has " +
             (word->empty() ? "no " + std::string(key) + " value"
                            : "the " + std::string(key) + " value \"" + *word + "\"") +
             " in the chip database, which cannot be used in a makefile.";
  }
  const std::string* package = PackageOf(doc, chip);
  if (package && !IsPlainWord(*package))
    return "The package name \"" + *package + "\" cannot be used in a makefile.";
  return {};
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Why the option texts or the tool folder cannot stand on their lines of
// the makefile; empty when they can.
std::string LineBreakRefusal(const CIdeDoc& doc, const std::string& tool) {
  for (const std::string* opt : {&doc.m_strOptDebugAsm, &doc.m_strOptReleaseAsm, &doc.m_strOptDebugC,
                                 &doc.m_strOptReleaseC, &doc.m_strOptDebugLink,
                                 &doc.m_strOptReleaseLink}) {
    if (HasLineBreak(*opt))
      return "An option text holds a line break, which cannot be written into a makefile.";
  }
  for (const CSrcInfo& e : doc.m_sources) {
    for (const std::string* opt : {&e.m_strDebugOption, &e.m_strReleaseOption}) {
      if (e.m_bUniqueOption && HasLineBreak(*opt)) return "The options of " + e.m_strPath + " hold a line break.";
    }
  }
  if (HasLineBreak(tool)) return "The tool folder holds a line break.";
  return {};
}

// The link of one build: its prerequisites in a rule line and the same
// items as words of the linker's recipe line.
struct LinkList {
  std::string rule;
  std::string recipe;
};

struct Writer {
  Writer(const CIdeDoc& d, const CChipDB& c, const MakefileSettings& settings)
      : doc(d), chip(c), itron(c.m_bItron != 0), plain_name(IsPlainProjectName(d.m_strProjectName)) {
    const bool any_ptr32 = doc.Context().chips && doc.Context().chips->any_ptr32;
    if (any_ptr32 && chip.m_bPtr32Support &&
        (doc.m_b32BitPointer || NonEmptyEnv(settings, kEnvPointer32)))
      p_flag = " -m32bit-pointers";
    stubs = (doc.m_bGenerateSis && any_ptr32) || NonEmptyEnv(settings, kEnvStubs);
  }

  const CIdeDoc& doc;
  const CChipDB& chip;
  std::string out;
  std::string error;
  std::string p_flag;  // pointer flag
  bool itron = false;
  bool plain_name = false;
  bool stubs = false;  // the interrupt stubs are generated and linked
  LinkList links[2];   // by kBuilds

  bool Refuse(const std::string& what) {
    if (error.empty()) error = what;
    return false;
  }
  // A path as the makefile names it: relative below the project folder.
  std::string Relative(const std::string& path) const {
    std::string rel = MakeRelativePath(path, doc.m_strDirectory);
    // A tool would read a name that starts with '-' as an option, and make
    // one that starts with '~' as a home folder.
    if (!rel.empty() && (rel[0] == '-' || rel[0] == '~')) rel = "./" + rel;
    return rel;
  }
  std::string Rule(const std::string& name, bool target) {
    std::optional<std::string> s = MakeRuleName(name, target);
    if (!s) {
      Refuse("The name \"" + name + "\" cannot be written into a makefile.");
      return {};
    }
    return *s;
  }
  std::string Recipe(const std::string& name) {
    std::optional<std::string> s = MakeRecipeWord(name);
    if (!s) {
      Refuse("The name \"" + name + "\" cannot be written into a makefile.");
      return {};
    }
    return *s;
  }
  std::string MapKernelId(const std::string& relative, const Build& b) const {
    if (itron && platform::EqualsNoCase(platform::FileNameOf(relative), kKernelIdHeader))
      return In(b, kKernelIdHeader);
    return relative;
  }

  // The program of a build in a rule's targets or prerequisites, or as a
  // recipe's word.
  enum class As { kTarget, kPrerequisite, kWord };
  std::string Elf(const Build& b, As as) {
    if (plain_name) return std::string(b.folder) + "/" + Ref(kVarProjectName) + ".elf";
    const std::string path = std::string(b.folder) + "/" + doc.m_strProjectName + ".elf";
    return as == As::kWord ? Recipe(path) : Rule(path, as == As::kTarget);
  }

  void Variables(const std::string& tool) {
    out += "# MakeFile for the Qentra project created by IDE-QNTS\n"
           "#  This file can be used as usual MakeFile for MAKE command\n\n";
    out += std::string("export ") + kVarProjectName + "=" + MakeValue(doc.m_strProjectName) + "\n";
    out += std::string("export ") + kVarCpuType + "=" + chip.m_strChipType + "\n";
    out += std::string("export ") + kVarCustomerCode + "=" + doc.m_strCustomerCode + "\n";
    const std::string* options[][3] = {
        {&doc.m_strOptDebugAsm, &doc.m_strOptDebugC, &doc.m_strOptDebugLink},
        {&doc.m_strOptReleaseAsm, &doc.m_strOptReleaseC, &doc.m_strOptReleaseLink}};
    for (int kind = 0; kind < 3; ++kind) {
      for (const Build& b : kBuilds) {
        const char* var = kind == 0 ? b.asm_options : kind == 1 ? b.c_options : b.link_options;
        out += std::string(var) + "=" + *options[b.release][kind] + "\n";
      }
    }
    out += std::string(kVarToolPath) + "=" + (AllShellSafe(tool) ? tool : ShellQuote(tool)) + "\n";
    out += std::string(kVarQentraHeader) + "=__" + chip.m_strInclude + "__\n\n";
  }

  // The targets every makefile has.
  void FixedTargets() {
    const Build& debug = kBuilds[0];
    const Build& release = kBuilds[1];
    const std::string rel = In(release, "RE") + Ref(kVarCustomerCode) + ".rel";
    const std::string hex = In(release, "RE") + Ref(kVarCustomerCode) + ".hex";
    out += std::string("all : ") + kTargetDebugBuild + " " + kTargetReleaseBuild + "\n\n" +
           kTargetAllRebuild + " : " + kTargetDebugRebuild + " " + kTargetReleaseRebuild + "\n\n" +
           "clean : debug_clean release_clean\n\n" +
           kTargetDebugRebuild + " : debug_clean " + kTargetDebugBuild + "\n\n" +
           kTargetReleaseRebuild + " : release_clean " + kTargetReleaseBuild + "\n\n" +
           "debug_clean :\n" + Run(kToolPurge) + " '" + In(debug, "*") + "'\n\n" +
           "release_clean :\n" + Run(kToolPurge) + " '" + In(release, "*") + "'\n\n" +
           kTargetDebugBuild + " : " + Elf(debug, As::kPrerequisite) + "\n\n" +
           kTargetReleaseBuild + " : " + rel + "\n\n" +
           rel + " : " + hex + "\n" +
           Run(kToolRelease) + " '*' " + hex + "  " + rel + "\n" +
           RunAfterScript(release) + "\n" +
           hex + " : " + Elf(release, As::kPrerequisite) + "\n" +
           Run(kToolHex) + " " + Elf(release, As::kWord) + " " + hex + "\n\n\n";
  }

  void SourceRule(const CSrcInfo& e, const std::string& flags) {
    for (const Build& b : kBuilds) {
      const std::string output = doc.GetOutputName(e, b.release);
      const std::string src = Relative(e.m_strPath);
      out += Rule(output, true) + " : " + Rule(src, false);
      for (const std::string& inc : e.m_includes)
        out += " " + Rule(MapKernelId(Relative(NormalisePath(inc, doc.m_strDirectory)), b), false);
      out += "\n";
      const char* tool = e.m_nType == kTypeAsm ? kToolAssembler
                         : e.m_nType == kTypeC ? kToolCompiler
                                               : kToolPreprocessor;
      out += Run(tool) + flags + " ";
      if (itron) out += KernelInclude(b) + " ";
      if (e.m_bUniqueOption) {
        out += b.release ? e.m_strReleaseOption : e.m_strDebugOption;
      } else {
        out += Ref(e.m_nType == kTypeAsm ? b.asm_options : b.c_options);
      }
      out += " -D" + Ref(kVarQentraHeader) + " " + Recipe(src) + " -o " + Recipe(output) + "\n\n";
    }
  }

  void LinkItem(LinkList& list, std::string name) {
    if (!name.empty() && name[0] == '-') name = "./" + name;
    list.rule += " " + Rule(name, false);
    list.recipe += " " + Recipe(name);
  }
  void LinkBoth(const std::string& name) {
    for (LinkList& list : links) LinkItem(list, name);
  }

  // The compile rules, and the objects and files on the link lists.
  void Sources() {
    const std::string flags = p_flag + (stubs ? " -D__DEFINE_QNT_IIH__" : "");
    for (const CSrcInfo& e : doc.m_sources) {
      if (e.m_nType >= 1 && e.m_nType <= 3) SourceRule(e, flags);
      for (const Build& b : kBuilds) LinkItem(links[b.release], doc.GetOutputName(e, b.release));
    }
    if (chip.m_bNeedOpt && !doc.m_strOptFile.empty())
      LinkBoth(MakeRelativePath(doc.m_strOptFile, doc.m_strDirectory));
    if (chip.m_bNeedGlf && !doc.m_strCrdFile.empty())
      LinkBoth(MakeRelativePath(doc.m_strCrdFile, doc.m_strDirectory));
  }

  // The configurator's rules for the kernel's configuration file, and its
  // object on the link lists.
  void KernelRules() {
    const CSrcInfo& e = doc.m_cfgEntry;
    for (const Build& b : kBuilds) {
      const std::string& o = b.release ? e.m_strReleaseOption : e.m_strDebugOption;
      const std::string cfg = Relative(e.m_strPath);
      const std::string pp = In(b, kKernelPreprocessed);
      const std::string c = In(b, kKernelConfigSource);
      const std::string id = In(b, kKernelIdHeader);
      const std::string obj = In(b, kKernelConfigObject);
      out += pp + " : " + Rule(cfg, false);
      for (const std::string& inc : e.m_includes)
        out += " " + Rule(Relative(NormalisePath(inc, doc.m_strDirectory)), false);
      out += "\n";
      out += Run(kToolCompiler) + p_flag + " -E " + o + " -D" + Ref(kVarQentraHeader) + " " +
             Recipe(cfg) + " -o " + pp + "\n\n";
      out += c + " " + id + " : " + pp + "\n";
      out += Run(kToolConfigurator) + " -nl -il -oproto -s " + pp + " --kernel_cfg=" + c +
             " --kernel_id=" + id + "\n\n";
      out += obj + " : " + c + " " + id + "\n";
      out += Run(kToolCompiler) + p_flag + " " + KernelInclude(b) + " " + o + " -D" +
             Ref(kVarQentraHeader) + " " + c + " -o " + obj + "\n";
      out += Run(kToolStripper) + " " + obj + "\n\n";
    }
    for (const Build& b : kBuilds) {
      links[b.release].rule += " " + In(b, kKernelConfigObject);
      links[b.release].recipe += " " + In(b, kKernelConfigObject);
    }
  }

  // The linker's options that name the chip.
  std::string TargetOptions() const {
    std::string t = chip.m_bNeedOpt ? "" : " --target-chip=" + chip.m_strChipType;
    if (chip.m_bItron) t += " --target-type=I";
    if (const std::string* package = PackageOf(doc, chip)) t += " --target-package=" + *package;
    return t;
  }

  // The interrupt stubs: a first link that the vector tool reads, and its
  // assembled stubs on the link lists.
  void StubRules(const std::string& t) {
    for (const Build& b : kBuilds) {
      LinkList& list = links[b.release];
      const std::string elf = In(b, kStubsElf);
      const std::string source = In(b, kStubsSource);
      const std::string object = In(b, kStubsObject);
      out += elf + " :" + list.rule + "\n" + Run(kToolLinker) + p_flag + t + " " +
             Ref(b.link_options) + list.recipe + " -o " + elf + "\n\n";
      out += source + " : " + elf + "\n" + Run(kToolVectors) + " " + Ref(kVarCpuType) + " " + source +
             " " + elf + "\n\n";
      out += object + " : " + source + "\n" + Run(kToolAssembler) + p_flag + " " + source + " -o " +
             object + "\n\n";
      list.rule += " " + object;
      list.recipe += " " + object;
    }
  }

  void LinkRules(const std::string& t) {
    for (const Build& b : kBuilds) {
      const LinkList& list = links[b.release];
      out += Elf(b, As::kTarget) + " :" + list.rule + "\n" + Run(kToolLinker) + p_flag + t + " " +
             Ref(b.link_options) + list.recipe + " -o " + Elf(b, As::kWord) + "\n";
      // The release build's script runs after its last step, the .rel file.
      if (!b.release) out += RunAfterScript(b);
      out += "\n";
    }
  }
};

}  // namespace

std::optional<std::string> MakeRuleName(const std::string& name, bool target) {
  if (name.empty() || name.back() == ')') return std::nullopt;
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return std::nullopt;
    switch (c) {
      case ';': case '=': case '*': case '?': case '[': case ']': case '\\': case '"': case '`':
        return std::nullopt;
      case '$': out += "$$"; break;
      case '#': out += "\\#"; break;
      case ' ': out += "\\ "; break;
      case ':': out += "\\:"; break;
      case '%': out += target ? "\\%" : "%"; break;
      default: out += static_cast<char>(c);
    }
  }
  return out;
}

std::optional<std::string> MakeRecipeWord(const std::string& word) {
  if (!MakeRuleName(word, false)) return std::nullopt;
  return AllShellSafe(word) ? word : ShellQuote(word);
}

std::string MakefilePath(const CIdeDoc& doc) {
  return platform::JoinPath(doc.m_strDirectory, doc.m_strProjectName + ".mak");
}

MakefileText GenerateMakefile(const CIdeDoc& doc, const MakefileSettings& settings) {
  MakefileText result;
  const CChipDB* chip = doc.Chip();
  if (!doc.m_bOpen || !chip) {
    result.error = "No project or no chip.";
    return result;
  }
  const std::string tool = CommandLinePath(settings.tool_folder);
  result.error = NameRefusal(doc, *chip);
  if (result.error.empty()) result.error = LineBreakRefusal(doc, tool);
  if (!result.error.empty()) return result;

  Writer w(doc, *chip, settings);
  w.Variables(tool);
  w.FixedTargets();
  w.Sources();
  if (chip->m_bItron) w.KernelRules();
  const std::string t = w.TargetOptions();
  if (w.stubs) w.StubRules(t);
  w.LinkRules(t);
  if (!w.error.empty()) {
    result.error = w.error;
    return result;
  }
  result.ok = true;
  result.text = std::move(w.out);
  return result;
}

bool WriteMakefile(CIdeDoc& doc, const MakefileSettings& settings) {
  if (!doc.m_bMakefileDirty || !doc.m_bOpen) return true;
  MakefileText made = GenerateMakefile(doc, settings);
  const MessageSink& sink = doc.Context().message;
  if (!made.ok) {
    if (sink) sink(made.error);
    return false;
  }
  const std::string path = MakefilePath(doc);
  std::string error;
  if (!platform::AtomicWriteFile(path, made.text, &error)) {
    if (sink) sink(Text(kStrFailCreateFile) + "\n" + path + "\n" + error);
    return false;
  }
  doc.m_bMakefileDirty = 0;
  return true;
}

std::vector<std::string> MakeCommand(const CIdeDoc& doc, const std::string& tool_folder,
                                     const std::string& target) {
  std::vector<std::string> argv{platform::JoinPath(tool_folder, kToolMake),
                                "--makefile=" + MakefilePath(doc)};
  for (const std::string& word : platform::SplitString(target, ' ')) {
    if (!word.empty()) argv.push_back(word);
  }
  return argv;
}

}  // namespace ide
