// CWndWheel: the mark a middle-button press shows. While it lives, the
// window under the press point is scrolled toward the pointer's offset from
// the mark, faster the farther the pointer is, with ordinary scroll messages.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "debugger/windows/wnd_text.h"

namespace dbgwin {

struct WheelScroll {
  bool vertical;
  ScrollCode code;  // LineUp/PageUp mean left for horizontal scrolls
  uint16_t position;  // 0 for pages, 0xFFFF (read as negative) for lines
  bool operator==(const WheelScroll&) const = default;
};

// What the mark asks of the toolkit.
class IWheelHost {
 public:
  virtual ~IWheelHost() = default;
  // The class name of the window under a screen point; false when unreadable.
  virtual bool ClassNameAt(int32_t x, int32_t y, std::string& name) = 0;
  // A visible 20 x 20 child of the main frame around the point, with the
  // mouse captured, the focus taken, the wheel pointer and a 100 ms timer.
  virtual bool CreateMark(int32_t x, int32_t y) = 0;
  virtual bool TargetAlive() = 0;
  virtual void SendScroll(const WheelScroll& scroll) = 0;
  virtual void RepaintTarget() = 0;
  virtual void RepaintMark() = 0;
  virtual void CloseMark() = 0;  // posted; the mark goes at the next turn
};

class CWndWheel {
 public:
  static constexpr int32_t kDeadZone = 10;
  static constexpr int32_t kPageUnits = 2000;
  static constexpr int32_t kLineUnits = 100;
  static constexpr std::array<std::array<int32_t, 2>, 24> kPolygon{{
      {0, 9},   {3, 6},   {3, 8},   {8, 8},   {8, 3},   {6, 3},   {9, 0},   {12, 3},
      {10, 3},  {10, 8},  {15, 8},  {15, 5},  {18, 9},  {15, 12}, {15, 10}, {10, 10},
      {10, 15}, {12, 15}, {9, 18},  {6, 15},  {8, 15},  {8, 10},  {3, 10},  {3, 13}}};
  static constexpr char kColour = 'J';

  explicit CWndWheel(IWheelHost& host) : m_host(host) {}

  // 1 when the mark runs; 0 on the main window's bare client background, an
  // unreadable class name or a failed creation.
  int Start(int32_t x, int32_t y);
  // Every 100 ms, with the pointer's screen position: the scrolls it sent.
  std::vector<WheelScroll> OnTimer(int32_t pointerX, int32_t pointerY);
  void OnMiddleButtonUp() { m_host.CloseMark(); }
  void OnKillFocus() { m_host.CloseMark(); }

  int32_t m_ptStartX = 0, m_ptStartY = 0;
  int32_t m_nAccumX = 0, m_nAccumY = 0;

 private:
  IWheelHost& m_host;
};

}  // namespace dbgwin
