// The section sizes of one member of a library archive, as shown between the
// braces of a top-level member in the report.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace arbolin {

// `node_name` is "member(library file)"; the member is looked up in the
// archive at `library_path`. The text is " .text=12byte ... " or an
// "-- ERROR : ... --" text.
std::string ReadMemberSizes(const std::string& node_name, const std::string& library_path);

// The same on an archive already read.
std::string MemberSizesFromArchive(const std::string& member, std::span<const uint8_t> archive);

}  // namespace arbolin
