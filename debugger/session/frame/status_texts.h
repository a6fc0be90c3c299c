// The texts of the status bar's state panes: the run state (pane 1370) and
// the trace state (pane 1371). Null for a value no text belongs to: the
// pane then keeps what it shows.
#pragma once

#include <cstdint>

inline constexpr int kStatusPaneRunState = 1370;
inline constexpr int kStatusPaneTraceState = 1371;

const char* RunStatePaneText(uint32_t runState);
const char* TraceStatePaneText(uint32_t traceState);
