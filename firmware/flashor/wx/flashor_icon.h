// Flashor's icon: a chip with an arrow writing into it.
#pragma once

namespace flashor {

// The raw strings join into one line of SVG without any break between them, so a piece that
// continues a tag must bring its own leading space, as the stroke-linecap one does. Later shapes
// paint over earlier ones, which puts the arrow on top of the chip.
inline constexpr const char* kFlashorIconSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)"
    R"(<g fill="#8a9099">)"
    R"(<rect x="10" y="22" width="4" height="6"/><rect x="10" y="32" width="4" height="6"/>)"
    R"(<rect x="10" y="42" width="4" height="6"/><rect x="50" y="22" width="4" height="6"/>)"
    R"(<rect x="50" y="32" width="4" height="6"/><rect x="50" y="42" width="4" height="6"/>)"
    R"(</g><rect x="14" y="18" width="36" height="34" rx="3" fill="#2b2f36" stroke="#14171b" stroke-width="2"/>)"
    R"(<circle cx="20" cy="24" r="2" fill="#8a9099"/>)"
    R"(<path d="M32 4 L32 30 M22 22 L32 32 L42 22" fill="none" stroke="#f2b632" stroke-width="6")"
    R"( stroke-linecap="round" stroke-linejoin="round"/>)"
    R"(<rect x="20" y="40" width="24" height="6" rx="2" fill="#f2b632"/></svg>)";

}  // namespace flashor
