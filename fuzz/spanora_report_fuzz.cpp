// The memory usage reporter on any bytes taken for a program file.
#include <cstddef>
#include <cstdint>

#include "utils/spanora/spanora.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)spanora::ReportUsage({data, size});
  return 0;
}
