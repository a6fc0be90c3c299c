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

struct Writer {
  const CIdeDoc& doc;
  const CChipDB& chip;
  std::string out;
  std::string error;
  std::string p_flag;  // pointer flag
  bool itron = false;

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
  std::string MapKernelId(const std::string& relative, bool release) const {
    if (itron && platform::EqualsNoCase(platform::FileNameOf(relative), "kernel_id.h"))
      return std::string(release ? "Release/" : "Debug/") + "kernel_id.h";
    return relative;
  }

  void SourceRule(const CSrcInfo& e, const std::string& flags) {
    for (bool release : {false, true}) {
      const std::string output = doc.GetOutputName(e, release);
      const std::string src = Relative(e.m_strPath);
      out += Rule(output, true) + " : " + Rule(src, false);
      for (const std::string& inc : e.m_includes)
        out += " " + Rule(MapKernelId(Relative(NormalisePath(inc, doc.m_strDirectory)), release), false);
      out += "\n";
      const char* tool = e.m_nType == kTypeAsm ? "Mnemra" : e.m_nType == kTypeC ? "Compra" : "Prepra";
      out += std::string("\t$(Tool_Path)/") + tool + flags + " ";
      if (itron) out += release ? "-IRelease " : "-IDebug ";
      if (e.m_bUniqueOption) {
        out += release ? e.m_strReleaseOption : e.m_strDebugOption;
      } else {
        out += std::string(release ? "$(Opt_Release_" : "$(Opt_Debug_") +
               (e.m_nType == kTypeAsm ? "Asm)" : "C)");
      }
      out += " -D$(Qentra_Header) " + Recipe(src) + " -o " + Recipe(output) + "\n\n";
    }
  }

  void ConfigRule(const CSrcInfo& e) {
    for (bool release : {false, true}) {
      const std::string x = release ? "Release/" : "Debug/";
      const std::string& o = release ? e.m_strReleaseOption : e.m_strDebugOption;
      const std::string cfg = Relative(e.m_strPath);
      out += x + "kernel_pp.cfg : " + Rule(cfg, false);
      for (const std::string& inc : e.m_includes)
        out += " " + Rule(Relative(NormalisePath(inc, doc.m_strDirectory)), false);
      out += "\n";
      out += "\t$(Tool_Path)/Compra" + p_flag + " -E " + o + " -D$(Qentra_Header) " + Recipe(cfg) +
             " -o " + x + "kernel_pp.cfg\n\n";
      out += x + "kernel_cfg.c " + x + "kernel_id.h : " + x + "kernel_pp.cfg\n";
      out += "\t$(Tool_Path)/Kernora -nl -il -oproto -s " + x + "kernel_pp.cfg --kernel_cfg=" + x +
             "kernel_cfg.c --kernel_id=" + x + "kernel_id.h\n\n";
      out += x + "kernel_cfg.o : " + x + "kernel_cfg.c " + x + "kernel_id.h\n";
      out += "\t$(Tool_Path)/Compra" + p_flag + (release ? " -IRelease " : " -IDebug ") + o +
             " -D$(Qentra_Header) " + x + "kernel_cfg.c -o " + x + "kernel_cfg.o\n";
      out += "\t$(Tool_Path)/Brevora " + x + "kernel_cfg.o\n\n";
    }
  }
};

// The targets every makefile has; `debug_elf` and `release_elf` name the
// programs in a rule's prerequisites, `release_elf_word` in a recipe.
std::string FixedBlock(const std::string& debug_elf, const std::string& release_elf,
                       const std::string& release_elf_word) {
  return "all : debug_build release_build\n\n"
         "all_rebuild : debug_rebuild release_rebuild\n\n"
         "clean : debug_clean release_clean\n\n"
         "debug_rebuild : debug_clean debug_build\n\n"
         "release_rebuild : release_clean release_build\n\n"
         "debug_clean :\n\t$(Tool_Path)/Purgora 'Debug/*'\n\n"
         "release_clean :\n\t$(Tool_Path)/Purgora 'Release/*'\n\n"
         "debug_build : " + debug_elf + "\n\n"
         "release_build : Release/RE$(Customer_Code).rel\n\n"
         "Release/RE$(Customer_Code).rel : Release/RE$(Customer_Code).hex\n"
         "\t$(Tool_Path)/TALIS2 '*' Release/RE$(Customer_Code).hex  Release/RE$(Customer_Code).rel\n"
         "\t$(if $(wildcard After_Release_Build.sh),sh ./After_Release_Build.sh)\n\n"
         "Release/RE$(Customer_Code).hex : " + release_elf + "\n"
         "\t$(Tool_Path)/Hexora " + release_elf_word + " Release/RE$(Customer_Code).hex\n\n\n";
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

bool NonEmptyEnv(const MakefileSettings& s, const char* name) {
  if (!s.getenv) return false;
  std::optional<std::string> v = s.getenv(name);
  return v && !v->empty();
}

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
  // A plain name stands as $(Project_Name) in rules and recipes; any other
  // is written out in each place, escaped for make there and quoted for
  // the shell in recipes.
  const std::string& name = doc.m_strProjectName;
  const bool plain_name = AllShellSafe(name) && name.find('%') == std::string::npos;
  if (!plain_name && (name.empty() || name.front() == ' ' || name.back() == ' ' ||
                      !MakeRuleName("Debug/" + name + ".elf", true))) {
    result.error = "The project name \"" + name +
                   "\" cannot be used in a makefile: use letters, digits and the marks the project "
                   "dialog takes.";
    return result;
  }
  if (!IsPlainWord(doc.m_strCustomerCode)) {
    result.error = "The customer code \"" + doc.m_strCustomerCode +
                   "\" cannot be used in a makefile: use letters and digits.";
    return result;
  }
  const bool has_package =
      doc.m_nPackage >= 0 && static_cast<size_t>(doc.m_nPackage) < chip->m_packages.size();
  const std::string package = has_package ? chip->m_packages[static_cast<size_t>(doc.m_nPackage)] : "";
  // The chip and the key are named, so that the database can be mended.
  const std::pair<const char*, const std::string*> words[] = {{"CHIP_TYPE", &chip->m_strChipType},
                                                              {"INCLUDE", &chip->m_strInclude}};
  for (const auto& [key, word] : words) {
    if (!IsPlainWord(*word)) {
      result.error = "The chip \"" + chip->m_strName + "\" has " +
                     (word->empty() ? "no " + std::string(key) + " value"
                                    : "the " + std::string(key) + " value \"" + *word + "\"") +
                     " in the chip database, which cannot be used in a makefile.";
      return result;
    }
  }
  if (has_package && !IsPlainWord(package)) {
    result.error = "The package name \"" + package + "\" cannot be used in a makefile.";
    return result;
  }
  for (const std::string* opt : {&doc.m_strOptDebugAsm, &doc.m_strOptReleaseAsm, &doc.m_strOptDebugC,
                                 &doc.m_strOptReleaseC, &doc.m_strOptDebugLink,
                                 &doc.m_strOptReleaseLink}) {
    if (opt->find_first_of("\r\n") != std::string::npos) {
      result.error = "An option text holds a line break, which cannot be written into a makefile.";
      return result;
    }
  }
  for (const CSrcInfo& e : doc.m_sources) {
    for (const std::string* opt : {&e.m_strDebugOption, &e.m_strReleaseOption}) {
      if (e.m_bUniqueOption && opt->find_first_of("\r\n") != std::string::npos) {
        result.error = "The options of " + e.m_strPath + " hold a line break.";
        return result;
      }
    }
  }
  const std::string tool = CommandLinePath(settings.tool_folder);
  if (tool.find_first_of("\r\n") != std::string::npos) {
    result.error = "The tool folder holds a line break.";
    return result;
  }

  const bool any_ptr32 = doc.Context().chips && doc.Context().chips->any_ptr32;
  Writer w{doc, *chip, {}, {}, {}, chip->m_bItron != 0};
  if (any_ptr32 && chip->m_bPtr32Support &&
      (doc.m_b32BitPointer || NonEmptyEnv(settings, "IDEQNTS_32BIT_POINTER")))
    w.p_flag = " -m32bit-pointers";
  const bool stubs = (doc.m_bGenerateSis && any_ptr32) || NonEmptyEnv(settings, "IDEQNTS_GEN_SIS");
  const std::string b_flags = w.p_flag + (stubs ? " -D__DEFINE_QNT_IIH__" : "");

  std::string& out = w.out;
  out += "# MakeFile for the Qentra project created by IDE-QNTS\n"
         "#  This file can be used as usual MakeFile for MAKE command\n\n";
  out += "export Project_Name=" + MakeValue(name) + "\n";
  out += "export Cpu_Type=" + chip->m_strChipType + "\n";
  out += "export Customer_Code=" + doc.m_strCustomerCode + "\n";
  out += "Opt_Debug_Asm=" + doc.m_strOptDebugAsm + "\n";
  out += "Opt_Release_Asm=" + doc.m_strOptReleaseAsm + "\n";
  out += "Opt_Debug_C=" + doc.m_strOptDebugC + "\n";
  out += "Opt_Release_C=" + doc.m_strOptReleaseC + "\n";
  out += "Opt_Debug_Link=" + doc.m_strOptDebugLink + "\n";
  out += "Opt_Release_Link=" + doc.m_strOptReleaseLink + "\n";
  out += "Tool_Path=" + (AllShellSafe(tool) ? tool : ShellQuote(tool)) + "\n";
  out += "Qentra_Header=__" + chip->m_strInclude + "__\n\n";
  // The programs' names in a rule's targets or prerequisites, or as a
  // recipe's word.
  enum class As { kTarget, kPrerequisite, kWord };
  auto elf = [&](const char* folder, As as) {
    if (plain_name) return std::string(folder) + "/$(Project_Name).elf";
    const std::string path = std::string(folder) + "/" + name + ".elf";
    return as == As::kWord ? w.Recipe(path) : w.Rule(path, as == As::kTarget);
  };
  out += FixedBlock(elf("Debug", As::kPrerequisite), elf("Release", As::kPrerequisite),
                    elf("Release", As::kWord));

  // Link lists: rule-line and recipe-line forms of the same items.
  std::string d_rule, d_recipe, r_rule, r_recipe;
  auto link_item = [&w](std::string& rule, std::string& recipe, std::string name) {
    if (!name.empty() && name[0] == '-') name = "./" + name;
    rule += " " + w.Rule(name, false);
    recipe += " " + w.Recipe(name);
  };
  for (const CSrcInfo& e : doc.m_sources) {
    if (e.m_nType >= 1 && e.m_nType <= 3) w.SourceRule(e, b_flags);
    link_item(d_rule, d_recipe, doc.GetOutputName(e, false));
    link_item(r_rule, r_recipe, doc.GetOutputName(e, true));
  }
  std::string t = chip->m_bNeedOpt ? "" : " --target-chip=" + chip->m_strChipType;
  if (chip->m_bItron) t += " --target-type=I";
  if (has_package) t += " --target-package=" + package;

  if (chip->m_bNeedOpt && !doc.m_strOptFile.empty()) {
    const std::string name = MakeRelativePath(doc.m_strOptFile, doc.m_strDirectory);
    link_item(d_rule, d_recipe, name);
    link_item(r_rule, r_recipe, name);
  }
  if (chip->m_bNeedGlf && !doc.m_strCrdFile.empty()) {
    const std::string name = MakeRelativePath(doc.m_strCrdFile, doc.m_strDirectory);
    link_item(d_rule, d_recipe, name);
    link_item(r_rule, r_recipe, name);
  }
  if (chip->m_bItron) {
    w.ConfigRule(doc.m_cfgEntry);
    d_rule += " Debug/kernel_cfg.o";
    d_recipe += " Debug/kernel_cfg.o";
    r_rule += " Release/kernel_cfg.o";
    r_recipe += " Release/kernel_cfg.o";
  }
  if (stubs) {
    for (bool release : {false, true}) {
      const std::string x = release ? "Release" : "Debug";
      std::string& rule = release ? r_rule : d_rule;
      std::string& recipe = release ? r_recipe : d_recipe;
      out += x + "/_temp_for_SIS_.elf :" + rule + "\n\t$(Tool_Path)/Linkora" + w.p_flag + t +
             (release ? " $(Opt_Release_Link)" : " $(Opt_Debug_Link)") + recipe + " -o " + x +
             "/_temp_for_SIS_.elf\n\n";
      out += x + "/_Vectora_.S : " + x + "/_temp_for_SIS_.elf\n\t$(Tool_Path)/Vectora $(Cpu_Type) " +
             x + "/_Vectora_.S " + x + "/_temp_for_SIS_.elf\n\n";
      out += x + "/_Vectora_.o : " + x + "/_Vectora_.S\n\t$(Tool_Path)/Mnemra" + w.p_flag + " " + x +
             "/_Vectora_.S -o " + x + "/_Vectora_.o\n\n";
      rule += " " + x + "/_Vectora_.o";
      recipe += " " + x + "/_Vectora_.o";
    }
  }
  out += elf("Debug", As::kTarget) + " :" + d_rule + "\n\t$(Tool_Path)/Linkora" + w.p_flag + t +
         " $(Opt_Debug_Link)" + d_recipe + " -o " + elf("Debug", As::kWord) + "\n" +
         "\t$(if $(wildcard After_Debug_Build.sh),sh ./After_Debug_Build.sh)\n\n";
  out += elf("Release", As::kTarget) + " :" + r_rule + "\n\t$(Tool_Path)/Linkora" + w.p_flag + t +
         " $(Opt_Release_Link)" + r_recipe + " -o " + elf("Release", As::kWord) + "\n\n";

  if (!w.error.empty()) {
    result.error = w.error;
    return result;
  }
  result.ok = true;
  result.text = std::move(out);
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
  std::vector<std::string> argv{platform::JoinPath(tool_folder, "Makora"),
                                "--makefile=" + MakefilePath(doc)};
  for (const std::string& word : platform::SplitString(target, ' ')) {
    if (!word.empty()) argv.push_back(word);
  }
  return argv;
}

}  // namespace ide
