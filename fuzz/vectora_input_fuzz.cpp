// The stub generator's readers of outside files: the vector table text and
// the symbol scan of an input ELF file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "utils/vectora/handler_scan.h"
#include "utils/vectora/sid_table.h"
#include "utils/vectora/stub_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string err;
  vectora::VectorTable table;
  vectora::ParseVectorTable({reinterpret_cast<const char*>(data), size}, "t.sid", table, err);

  // A table whose names the scan can meet: "a".."p" as vectors, handlers
  // "a0".."p7".
  vectora::VectorTable names;
  for (int n = 0; n < vectora::kInterrupts; ++n) {
    names.names[n][0] = std::string(1, static_cast<char>('a' + n));
    for (int s = 1; s < 9; ++s) names.names[n][s] = names.names[n][0] + std::to_string(s - 1);
  }
  vectora::Definers definers;
  if (vectora::ScanInput("in.o", {data, size}, names, definers, err)) {
    vectora::Chains chains{};
    if (vectora::CheckConflicts(names, definers, chains, err))
      (void)vectora::StubSource(names, definers, chains);
  }
  return 0;
}
