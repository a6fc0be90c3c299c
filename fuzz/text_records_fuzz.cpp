// Small records read from files other programs or users may have written:
// Scrivo's code-page reading of a source (CP932 and the Western code page)
// with its way back, and the frame placement kept as hex text in a profile.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/core/text_file.h"
#include "platform/frame_placement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (int code_page : {932, 1252}) {
    const editor::DecodedText decoded = editor::DecodeText(bytes, code_page);
    std::string back, error;
    if (editor::EncodeText(decoded.utf8, code_page, back, &error) && decoded.exact && back != bytes)
      std::abort();  // an exact text converts back to its bytes
    (void)editor::DetectLineEnding(bytes);
  }
  (void)platform::FramePlacement::FromHex(bytes);
  (void)platform::FramePlacement::Decode({data, size});
  return 0;
}
