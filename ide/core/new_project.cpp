/*
 * Makes a project from a set of values. CreateNewProject looks up the chip, fills the document,
 * creates the output folders and an empty project file, writes the skeleton files and saves last.
 * CreationMask decides which files are due, and SubstituteSkeleton fills in each skeleton's text.
 * One bit number ties together the mask, the suffix table and the table of skeleton names, so the
 * three must keep the same order. Failures found on the way go through one lambda that resets the
 * document and returns false.
 */
#include "ide/core/new_project.h"

#include "ide/core/ide_paths.h"
#include "ide/core/ide_resources.h"
#include "platform/file.h"
#include "platform/path.h"

namespace ide {
namespace {

constexpr size_t kMaxSkeletonBytes = 100000;

}  // namespace

const char* const kCreationSuffixes[9] = {".S", ".c", "_Asm.S", "_C.c", ".opt", ".crd", ".cfg", ".h", ".cmd"};

// Example: kC starts as 0x132, bits 1, 4, 5 and 8; with m_bItron it is 0x1F2, which adds bits 6
// and 7. A chip without m_bNeedOpt turns 0x132 into 0x122. Bit 8 is set for every kind.
unsigned CreationMask(SkeletonKind kind, const CChipDB& chip) {
  unsigned mask = 0x100;
  if (kind == SkeletonKind::kAssembler) mask = 0x131;
  if (kind == SkeletonKind::kC) mask = chip.m_bItron ? 0x1F2 : 0x132;
  if (kind == SkeletonKind::kMixed) mask = 0x13C;
  if (!chip.m_bNeedOpt) mask &= ~0x10u;
  if (!chip.m_bNeedGlf) mask &= ~0x20u;
  return mask;
}

std::string SubstituteSkeleton(const std::string& bytes, const std::string& include,
                               const std::string& name) {
  std::string out;
  // The limit counts bytes read, so the result can grow longer than this through the inserted
  // texts.
  const size_t n = std::min(bytes.size(), kMaxSkeletonBytes);
  for (size_t i = 0; i < n; ++i) {
    // Plain char may be signed, and then 0xB1 would compare as -79 and never match.
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0xB1) {
      out += include;
    } else if (c == 0xB2) {
      out += name;
    } else {
      out += bytes[i];
    }
  }
  return out;
}

bool CreateNewProject(CIdeDoc& doc, const NewProjectValues& values,
                      const std::function<void(int, const std::string&)>& make_chip_file,
                      const std::function<bool(const std::string&)>& keep_existing) {
  const ChipList* chips = doc.Context().chips;
  const CChipDB* chip = chips ? GetChip(values.chip, *chips) : nullptr;
  auto fail = [&doc](const std::string& text) {
    doc.ResetProject();
    if (doc.Context().message) doc.Context().message(text);
    return false;
  };
  doc.ResetProject();
  if (!chip) return fail("No chip in the database.");
  const std::string folder = NormalisePath(values.folder);
  if (!IsStorablePath(folder) || !IsValidProjectFileName(values.name, nullptr)) {
    return fail("Invalid file name.\nIDE can handle only file name without space.\n" +
                platform::JoinPath(folder, values.name));
  }
  doc.m_bOpen = 1;
  doc.m_strProjectName = values.name;
  doc.m_strDirectory = folder;
  doc.m_nCpu = values.chip;
  doc.m_nPackage = values.package;
  doc.m_strCustomerCode = values.customer_code;
  doc.m_strOptDebugAsm = chip->m_strOptDebugAsm;
  doc.m_strOptReleaseAsm = chip->m_strOptReleaseAsm;
  doc.m_strOptDebugC = chip->m_strOptDebugC;
  doc.m_strOptReleaseC = chip->m_strOptReleaseC;
  doc.m_strOptDebugLink = chip->m_strOptDebugLink;
  doc.m_strOptReleaseLink = chip->m_strOptReleaseLink;
  doc.m_bRelease = values.release;

  for (const char* sub : {"Debug", "Release"}) {
    if (!CreateFolderPath(platform::JoinPath(folder, sub)))
      return fail(Text(kStrFailCreateFolder) + "\n" + DriveRootFix(folder));
  }
  const std::string project_file = doc.ProjectFilePath();
  if (!platform::AtomicWriteFile(project_file, "")) {
    return fail(Text(kStrFailCreateFile) + "\n" + project_file);
  }

  const unsigned mask = CreationMask(values.kind, *chip);
  // The null entries are bits 4, 5 and 8. The loop handles them before it would dereference the
  // table.
  const std::string* skeletons[] = {&chip->m_strSkeletonAsm, &chip->m_strSkeletonC,
                                    &chip->m_strSkeletonMixAsm, &chip->m_strSkeletonMixC,
                                    nullptr, nullptr, &chip->m_strSkeletonCfg,
                                    &chip->m_strSkeletonH, nullptr};
  for (int bit = 0; bit <= 8; ++bit) {
    if (!(mask & (1u << bit))) continue;
    const std::string target = platform::JoinPath(folder, values.name + kCreationSuffixes[bit]);
    if (keep_existing && IsExistingFile(target) && keep_existing(target)) {
      // kept as it is
    } else if (bit == 4 || bit == 5) {
      // Bit 4 gives 0, the option file, and bit 5 gives 1, the character-ROM file.
      if (make_chip_file) make_chip_file(bit - 4, target);
    } else {
      std::string source = bit == 8 ? std::string("AutoExec.cmd") : *skeletons[bit];
      if (!source.empty()) source = FindFileInDatabase(source, *chips);
      std::string bytes;
      if (source.empty() || !platform::ReadWholeFile(source, bytes) ||
          !platform::AtomicWriteFile(target,
                                     SubstituteSkeleton(bytes, chip->m_strInclude, values.name)))
        return fail(Text(kStrFailCreateFile) + "\n" + target);
    }
    // Bits 7 and 8, the .h and .cmd files, are written but not listed in the project.
    if (bit <= 6) doc.AddProjectFile(target, 0);
  }
  doc.m_bModified = true;
  doc.DeleteStaleOutputs(kPosOpt);
  if (!doc.SaveProject(project_file)) return fail(Text(kStrFailCreateFile) + "\n" + project_file);
  return true;
}

}  // namespace ide
