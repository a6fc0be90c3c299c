/*
 * Turns the pointer's distance from the start point into scrolls. A tick adds an amount that grows
 * with the square of the distance to an accumulator per axis, then takes whole pages and lines out
 * of it. What is left stays for the next tick, so a small offset scrolls slowly instead of not at
 * all.
 */
#include "debugger/windows/wheel_mark.h"

#include <strings.h>

namespace dbgwin {

int CWndWheel::Start(int32_t x, int32_t y) {
  m_ptStartX = x;
  m_ptStartY = y;
  std::string name;
  if (!m_host.ClassNameAt(x, y, name) || strcasecmp(name.c_str(), "MDIClient") == 0) return 0;
  return m_host.CreateMark(x, y) ? 1 : 0;
}

namespace {

void Accumulate(int32_t& accum, int32_t offset) {
  if (offset > CWndWheel::kDeadZone) {
    // Offset 11 adds 12 - 10 = 2, a gentle start just past the dead zone; offset 50 adds 240.
    accum += offset * offset / 10 - 10;
  } else if (offset < -CWndWheel::kDeadZone) {
    accum -= offset * offset / 10 - 10;
  }
}

void Drain(int32_t& accum, bool vertical, std::vector<WheelScroll>& out) {
  // Pages go first: 2240 gives one page, then two lines, and keeps 40.
  while (accum > CWndWheel::kPageUnits) {
    accum -= CWndWheel::kPageUnits;
    out.push_back({vertical, ScrollCode::PageDown, 0});
  }
  while (accum < -CWndWheel::kPageUnits) {
    accum += CWndWheel::kPageUnits;
    out.push_back({vertical, ScrollCode::PageUp, 0});
  }
  while (accum > CWndWheel::kLineUnits) {
    accum -= CWndWheel::kLineUnits;
    out.push_back({vertical, ScrollCode::LineDown, 0xFFFF});
  }
  while (accum < -CWndWheel::kLineUnits) {
    accum += CWndWheel::kLineUnits;
    out.push_back({vertical, ScrollCode::LineUp, 0xFFFF});
  }
}

}  // namespace

std::vector<WheelScroll> CWndWheel::OnTimer(int32_t pointerX, int32_t pointerY) {
  std::vector<WheelScroll> sent;
  if (!m_host.TargetAlive()) {
    m_host.CloseMark();
    return sent;
  }
  Accumulate(m_nAccumX, pointerX - m_ptStartX);
  Accumulate(m_nAccumY, pointerY - m_ptStartY);
  Drain(m_nAccumX, false, sent);
  Drain(m_nAccumY, true, sent);
  for (const WheelScroll& s : sent) m_host.SendScroll(s);
  if (!sent.empty()) m_host.RepaintTarget();
  m_host.RepaintMark();
  return sent;
}

}  // namespace dbgwin
