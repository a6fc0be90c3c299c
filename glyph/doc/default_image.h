// The chip's default image (DEFAULT_GLF): an Intel HEX file found under the
// database folder, read once per chip entry and run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "glyph/chipdb/chip_db.h"

namespace glyph {

// Stores the complete, checksum-clean records of `text` into `image`
// (kImageBytes long); everything else is ignored. Bytes beyond the image are dropped.
void ReadDefaultImageText(std::string_view text, std::vector<uint8_t>& image);

// The chip's default image: all 0 when DEFAULT_GLF is empty or the file is
// missing or unreadable, which `message` reports.
std::vector<uint8_t> LoadDefaultImage(const std::string& db_folder, const chipdb::CChipDB& chip,
                                      const std::function<void(const std::string&)>& message);

}  // namespace glyph
