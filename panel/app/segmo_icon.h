// Segmo's icon: a lit seven-segment digit on a dark panel.
#pragma once

namespace segmo {

// Holds the icon as one SVG string, which the compiler joins from adjacent raw literals with
// nothing between them. The group colours its seven polygons, three lying and four upright, so
// every segment is lit; the circle stands outside the group and needs its own fill.
inline constexpr const char* kSegmoIconSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)"
    R"(<rect x="2" y="2" width="60" height="60" rx="8" fill="#1d2b24" stroke="#0b120e" stroke-width="2"/>)"
    R"(<g fill="#4cff7a">)"
    R"(<polygon points="22,10 42,10 46,14 42,18 22,18 18,14"/>)"
    R"(<polygon points="22,28 42,28 46,32 42,36 22,36 18,32"/>)"
    R"(<polygon points="22,46 42,46 46,50 42,54 22,54 18,50"/>)"
    R"(<polygon points="16,16 20,20 20,28 16,31 12,28 12,20"/>)"
    R"(<polygon points="48,16 52,20 52,28 48,31 44,28 44,20"/>)"
    R"(<polygon points="16,34 20,37 20,45 16,48 12,45 12,37"/>)"
    R"(<polygon points="48,34 52,37 52,45 48,48 44,45 44,37"/>)"
    R"(</g><circle cx="56" cy="54" r="3" fill="#4cff7a"/></svg>)";

}  // namespace segmo
