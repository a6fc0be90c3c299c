// A test double for qentra-elf-gcc/g++, for the tests of the compiler and
// link drivers and of the build: it records how it was called, prints what
// it is told to and exits with the code it is told to. Never installed.
//
//   QENTRA_FAKE_LOG     file to which each call appends "arg: ..." lines (one
//                       per argument, newline and backslash escaped), "cwd: ...",
//                       "env: NAME=value" for the names in QENTRA_FAKE_ENV
//                       (comma-separated) and "end"
//   QENTRA_FAKE_STDOUT  text printed to standard output
//   QENTRA_FAKE_STDERR  text printed to standard error
//   QENTRA_FAKE_EXIT    exit code (default 0)
//
// With -o and exit code 0 it also writes an output: with -c or -E a small
// relocatable whose DWARF 2 unit carries the language of -x (c 1, c++ 4,
// none for assembler), else an executable holding the .opt input's
// 256-byte block as .chip_info at 0x7F00 and a small load at 0x8000.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/elf32_reader.h"
#include "formats/elf32_writer.h"
#include "platform/file.h"
#include "platform/text.h"
#include "toolchain/dwarf_writer.h"

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out.push_back(c);
  }
  return out;
}

std::string ChipBlockOf(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (!platform::EndsWithNoCase(a, ".opt")) continue;
    std::string bytes;
    if (!platform::ReadWholeFile(a, bytes)) continue;
    formats::Elf32Reader elf;
    if (!elf.Parse({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()})) continue;
    const formats::Elf32Section* s = elf.FindSection(".user_option");
    if (!s || s->header.size != 256) continue;
    auto data = elf.SectionData(*s);
    return std::string(data.begin(), data.end());
  }
  return std::string(256, '\0');
}

}  // namespace

int main(int argc, char** argv) {
  using namespace formats;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string log = Env("QENTRA_FAKE_LOG");
  if (!log.empty()) {
    std::string record;
    for (const auto& a : args) record += "arg: " + Escape(a) + "\n";
    char cwd[4096];
    record += std::string("cwd: ") + (getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
    for (const auto& name : platform::SplitString(Env("QENTRA_FAKE_ENV"), ','))
      if (!name.empty()) record += "env: " + name + "=" + Escape(Env(name.c_str())) + "\n";
    record += "end\n";
    if (FILE* f = std::fopen(log.c_str(), "a")) {
      std::fwrite(record.data(), 1, record.size(), f);
      std::fclose(f);
    }
  }
  std::fputs(Env("QENTRA_FAKE_STDOUT").c_str(), stdout);
  std::fputs(Env("QENTRA_FAKE_STDERR").c_str(), stderr);
  int code = std::atoi(Env("QENTRA_FAKE_EXIT").c_str());
  if (code != 0) return code;

  std::string output, language;
  bool compile = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-c" || a == "-E")
      compile = true;
    else if (a == "-o" && i + 1 < args.size())
      output = args[++i];
    else if (a.rfind("-o", 0) == 0 && a.size() > 2)
      output = a.substr(2);
    else if (a == "-x" && i + 1 < args.size())
      language = args[++i];
    else if (a.rfind("-x", 0) == 0 && a.size() > 2)
      language = a.substr(2);
  }
  if (output.empty()) return 0;
  std::string image;
  if (compile) {
    Elf32Writer w(ET_REL);
    w.AddSection(".text", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0, std::string(2, '\0'), 2);
    if (language == "c" || language == "c++") {
      toolchain::CompileUnitInfo cu;
      cu.name = "fake";
      cu.producer = "fake-qentra-toolchain";
      cu.language = language == "c" ? 1 : 4;
      std::string info;
      toolchain::AppendCompileUnit(info, 0, cu);
      w.AddSection(".debug_abbrev", SHT_PROGBITS, 0, 0, toolchain::CompileUnitAbbrev(false));
      w.AddSection(".debug_info", SHT_PROGBITS, 0, 0, info);
    }
    image = w.Write();
  } else {
    Elf32Writer w(ET_EXEC);
    w.SetEntry(0x8000);
    uint32_t text = w.AddSection(".text", SHT_PROGBITS, SHF_ALLOC | SHF_EXECINSTR, 0x8000,
                                 std::string("\x00\x00\x03\x00", 4), 2);
    uint32_t chip =
        w.AddSection(".chip_info", SHT_PROGBITS, SHF_ALLOC, 0x7F00, ChipBlockOf(args), 4);
    Elf32ProgramHeader ph;
    ph.type = PT_LOAD;
    ph.flags = PF_R;
    ph.align = 2;
    ph.vaddr = ph.paddr = 0x7F00;
    ph.filesz = ph.memsz = 256;
    w.AddSegment(ph, chip);
    ph.vaddr = ph.paddr = 0x8000;
    ph.filesz = ph.memsz = 4;
    ph.flags = PF_R | PF_X;
    w.AddSegment(ph, text);
    image = w.Write();
  }
  return platform::AtomicWriteFile(output, image) ? 0 : 1;
}
