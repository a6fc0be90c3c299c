// Text that comes from the clipboard as bytes that claim to be UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace editor {

// What of `bytes` can be decoded: the well-formed UTF-8 sequences as they
// are; the bytes of a malformed sequence, and NUL, left out.
std::string DecodableUtf8(std::string_view bytes);

}  // namespace editor
