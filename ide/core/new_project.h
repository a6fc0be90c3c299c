// Making a new project without dialogs: its folders, its project file and
// the skeleton files the chip database names, with the chip's header name
// and the project name put in for the bytes 0xB1 and 0xB2.
#pragma once

#include <functional>
#include <string>

#include "ide/core/project.h"

namespace ide {

enum class SkeletonKind { kEmpty = 0, kExplorer = 1, kAssembler = 2, kC = 3, kMixed = 4 };

struct NewProjectValues {
  std::string name;
  std::string folder;
  int chip = 0;
  int package = 0;
  std::string customer_code = "9999";
  SkeletonKind kind = SkeletonKind::kAssembler;
  bool release = false;
};

// Files of a kind, as bits: 0 N.S, 1 N.c, 2 N_Asm.S, 3 N_C.c, 4 N.opt,
// 5 N.crd, 6 N.cfg, 7 N.h, 8 N.cmd.
unsigned CreationMask(SkeletonKind kind, const CChipDB& chip);
// The suffix of each bit's file, after the project name.
extern const char* const kCreationSuffixes[9];
// At most the first 100000 bytes of a skeleton, 0xB1 and 0xB2 replaced.
std::string SubstituteSkeleton(const std::string& bytes, const std::string& include,
                               const std::string& name);

// Makes the project on disk and loads it into `doc`; the option and
// character-ROM files come from `make_chip_file` (which: 0 option file, 1
// character-ROM file), when given. On failure the half-made project is
// dropped, the message shown, and false returned.
// `keep_existing`, when given, is asked for each target that exists
// already: true keeps that file as it is (it still joins the project).
bool CreateNewProject(CIdeDoc& doc, const NewProjectValues& values,
                      const std::function<void(int which, const std::string& path)>& make_chip_file =
                          nullptr,
                      const std::function<bool(const std::string& path)>& keep_existing = nullptr);

}  // namespace ide
