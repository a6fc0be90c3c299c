/*
 * Finds and registers chips and groups by linear search, where the first match wins. Names compare
 * without regard to case, while chip ID strings must match exactly. Registering updates a known
 * name in place and appends a new one, so these functions never shift an existing index or move an
 * entry.
 */
#include "glyph/chipdb/chip_db.h"

#include "platform/text.h"

namespace chipdb {

const CChipDB* CChipDatabase::FindChip(std::string_view name) const {
  for (const auto& chip : chips) {
    if (platform::EqualsNoCase(chip->name, name)) return chip.get();
  }
  return nullptr;
}

const CChipDB* CChipDatabase::FindChipById(std::string_view id) const {
  for (const auto& chip : chips) {
    for (const std::string& s : chip->id_strings) {
      if (s == id) return chip.get();
    }
  }
  return nullptr;
}

const CGroupDB* CChipDatabase::Group(int32_t index) const {
  // The sign is tested first, since a negative index such as -1 from FindGroupIndex would become a
  // huge size_t.
  if (index < 0 || static_cast<size_t>(index) >= groups.size()) return nullptr;
  return groups[static_cast<size_t>(index)].get();
}

int32_t CChipDatabase::FindGroupIndex(std::string_view name) const {
  for (size_t i = 0; i < groups.size(); ++i) {
    if (platform::EqualsNoCase(groups[i]->name, name)) return static_cast<int32_t>(i);
  }
  return -1;
}

void CChipDatabase::RegisterGroup(const CGroupDB& group) {
  int32_t index = FindGroupIndex(group.name);
  if (index >= 0) {
    // Only the description is taken over; the entry keeps its index and its first spelling of the
    // name.
    groups[static_cast<size_t>(index)]->description = group.description;
  } else {
    groups.push_back(std::make_unique<CGroupDB>(group));
  }
}

// An unknown name gets a new entry with only its name set; a later RegisterGroup fills in the
// description under the same index.
int32_t CChipDatabase::GroupIndex(std::string_view name) {
  int32_t index = FindGroupIndex(name);
  if (index >= 0) return index;
  auto group = std::make_unique<CGroupDB>();
  group->name = std::string(name);
  groups.push_back(std::move(group));
  return static_cast<int32_t>(groups.size() - 1);
}

void CChipDatabase::RegisterChip(const CChipDB& chip) {
  for (auto& entry : chips) {
    if (platform::EqualsNoCase(entry->name, chip.name)) {
      *entry = chip;  // in place: pointers to the entry and its position stay
      return;
    }
  }
  chips.push_back(std::make_unique<CChipDB>(chip));
}

}  // namespace chipdb
