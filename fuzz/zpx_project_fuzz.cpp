// The project file reader on arbitrary text, then the writer and the
// makefile on whatever it read: nothing may crash or overrun, and a
// makefile is either written or refused with a reason.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ide/core/makefile.h"
#include "ide/core/project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ide::ChipList chips = [] {
    ide::ChipList list;
    ide::CChipDB chip;
    chip.m_strName = chip.m_strChipType = chip.m_strInclude = "TQ71F000";
    chip.m_packages = {"QFP64"};
    chip.m_bNeedOpt = chip.m_bItron = 1;
    list.chips.push_back(chip);
    list.any_ptr32 = true;
    return list;
  }();
  ide::IdeContext context;
  context.chips = &chips;
  ide::CIdeDoc doc(context);
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!doc.ReadProject(text, "/fuzz/P.zpx", nullptr)) return 0;
  const std::string written = doc.WriteProject();
  ide::CIdeDoc again(context);
  again.ReadProject(written, "/fuzz/P.zpx", nullptr);
  ide::MakefileSettings settings{"/opt/q", nullptr};
  ide::MakefileText made = ide::GenerateMakefile(doc, settings);
  if (!made.ok && made.error.empty()) __builtin_trap();
  return 0;
}
