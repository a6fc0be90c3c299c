// The atom table and the registered-message table are files of the user's
// runtime folder that any of the user's processes may have written, or
// damaged by hand. Input: a byte that picks the table, the name to work on
// up to the first line break, then the table's text. Reading never crashes,
// and a name that was just added is found under the atom Add gave, however
// the rows before it looked.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/atom_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t end = rest.find('\n');
  const std::string_view name = rest.substr(0, end);
  const std::string_view table = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  const char* file = data[0] & 1 ? "messages" : "atoms";
  fuzzing::PutFile(fuzzing::ScratchFolder() + "/" + file, table);
  platform::AtomTable atoms(fuzzing::ScratchFolder(), file);

  const platform::Atom before = atoms.Find(name);
  if (before != 0) {
    (void)atoms.Name(before);
    (void)atoms.Count(before);
  }
  const bool valid = !name.empty() && name.size() <= platform::kMaxAtomName &&
                     name.find_first_of(std::string_view("\r\0", 2)) == std::string_view::npos;
  if (data[0] & 2) {
    const platform::Atom registered = atoms.Register(name);
    if (valid && (registered == 0 || atoms.Find(name) != registered)) std::abort();
    return 0;
  }
  const platform::Atom added = atoms.Add(name);
  if (!valid) {
    if (added != 0) std::abort();
    return 0;
  }
  if (added == 0 || (before != 0 && added != before)) std::abort();
  if (atoms.Find(name) != added || atoms.Count(added) == 0) std::abort();
  if (!atoms.Delete(added)) std::abort();
  return 0;
}
