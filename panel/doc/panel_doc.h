// The panel document: one physical display panel for one chip entry of the
// panel database. A picture cut into elements (the separately lit areas),
// each element's connection to a (digit pin, segment pin) pair of the
// chip's display driver, the shorts between driver pins, and the colours the
// panel is shown in. Stored as a .zpe panel file. Free of any GUI: the views
// draw `image` and call the operations below.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "panel/db/panel_db.h"
#include "panel/doc/lighting.h"

namespace segmo {

inline constexpr int kMaxElements = 10000;
inline constexpr uint8_t kNoPin = 255;
inline constexpr int16_t kBackground = -1;
inline constexpr int16_t kUncut = -2;  // foreground not yet cut into elements
// Panels larger than this on a side are refused (a picture or a file).
inline constexpr int32_t kMaxPanelSide = 16384;
inline constexpr int64_t kMaxPanelCells = int64_t{64} << 20;

enum DocMode : int32_t { kEmulation = 0, kPanelDefinition = 1, kShortDefinition = 2 };
enum UpdateRate : int32_t { kRateHi = 0, kRateMiddle = 1, kRateLow = 2 };

// Colours as the pictures hold them: blue, green, red.
struct Bgr {
  uint8_t b = 0, g = 0, r = 0;
  bool operator==(const Bgr&) const = default;
};

struct PanelCell {
  int16_t element = kBackground;
  Bgr definition;  // from the definition picture; the lit colour
  Bgr display;     // from the background picture; the unlit colour
};

struct PanelElement {
  uint8_t digit = kNoPin;
  uint8_t segment = kNoPin;
  // A cell of the element: where it was last connected; 0xFFFF for none.
  uint16_t x = 0xFFFF, y = 0xFFFF;
  bool Connected() const { return digit != kNoPin; }
};

// A decoded picture: 24-bit rows bottom-up, each (width * 3 + 3) / 4 * 4
// bytes, blue-green-red.
struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rows;
  static int32_t Stride(int32_t width) { return (width * 24 + 31) / 32 * 4; }
  // (x, y) counted from the top-left.
  Bgr At(int32_t x, int32_t y) const;
};

// What the debugger link last received, as the lighting needs it.
struct DisplayState {
  const paneldb::CChipDB* reported_chip = nullptr;
  int32_t run_state = 0;
  std::span<const uint8_t> data;
};

class CSegmoDoc {
 public:
  explicit CSegmoDoc(const paneldb::CPanelDatabase& db);

  // --- the document's state ---
  int32_t mode = kEmulation;
  int32_t multiple = 0;  // a pair may be connected to several elements
  int32_t valid = 0;
  const paneldb::CChipDB* chip = nullptr;
  int32_t width = 0, height = 0;
  int32_t element_count = 0;
  int32_t zoom = 0;  // -2 25 %, -1 50 %, 0 100 %, 1 200 %, 2 400 %
  int32_t rate = kRateMiddle;
  std::vector<PanelCell> cells;            // width x height, rows from the top
  std::vector<PanelElement> elements;      // kMaxElements
  PinMatrix shorts{};                      // see SetShort
  uint8_t selected_digit = kNoPin, selected_segment = kNoPin;
  int16_t selected_element = -1;
  Picture image;  // what the left view draws
  PinMatrix lit{};
  bool modified = false;

  // Views redraw (hint 1: without erasing the background).
  std::function<void(int hint)> on_refresh;
  // The link's last record; lit only from it.
  void SetDisplayState(const DisplayState& state) { display_ = state; }

  // --- whole-document operations ---
  // Mode 0, no multiple connection, not valid, zoom 0, rate Middle, nothing
  // selected.
  void Reset();
  // The default panel for `chip` (null: the user cancelled; false).
  bool NewPanelLayout(const paneldb::CChipDB* chip);
  void AllocatePanelImage();

  // The .zpe file. Writing a document that is not valid gives no bytes.
  std::string WritePanelFile() const;
  enum class ReadResult { kPanel, kNoPanel, kDamaged };
  // kNoPanel: an empty file, another magic or an unknown chip (the caller
  // makes a new layout). kDamaged: the file is cut short or holds values
  // that have no place in the document; `error` says which and the document
  // is left reset.
  ReadResult ReadPanelFile(std::string_view bytes, std::string* error = nullptr);
  // Whether `bytes` begin as a panel file does (with its magic), or are
  // empty, as the file the IDE makes for a new project is: a kNoPanel read of
  // anything else was no panel file at all.
  static bool LooksLikePanelFile(std::string_view bytes);

  // Pictures: definition (cuts the elements; mode 1) and background
  // (display colours; mode 0). Messages for pictures the document cannot take
  // go to `message`.
  bool ApplyDefinitionPicture(const Picture& picture, std::string* message = nullptr);
  void ApplyBackgroundPicture(const Picture& picture);
  // False with `message` when the picture has more elements than the table
  // holds (the rest becomes background).
  bool SegmentElements(std::string* message = nullptr);

  // --- connections ---
  bool AssignElement(int digit, int segment, int x, int y, bool no_refresh = false);
  void UnassignPair(int digit, int segment);
  void UnassignElementAt(int x, int y);
  void UnassignAll();
  void QueryPair(int digit, int segment, bool& connected, bool& selected) const;
  bool IsFreeElementAt(int x, int y) const;
  // The cell's element number, or kBackground outside the panel.
  int ElementAt(int x, int y) const;
  bool InPanel(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }

  bool SelectPair(int digit, int segment);
  void SelectElementAt(int x, int y);
  void ClearSelection();
  enum class Step { kRight, kLeft, kUp, kDown };
  void StepSelection(Step step);

  // Shorts between two pins of the same table (digit or segment), stored as
  // the file keeps them.
  void SetShort(bool digits, int pos_a, int pos_b, bool shorted);
  bool IsShorted(bool digits, int pos_a, int pos_b) const;

  // CSV: every line with exactly four numbers connects (digit, segment, x, y).
  void ImportConnectionsCsv(std::string_view text);
  std::string ExportConnectionsCsv() const;

  // --- commands ---
  void SetMode(int32_t new_mode);
  void SetZoom(int32_t new_zoom);
  bool MultipleAllowed() const;
  void ToggleMultiple();

  // Recomputes the lit matrix and the image for the mode and redraws.
  void RefreshPanel(int hint = 0);
  void RenderEmulationImage();
  void RenderDefinitionImage();

  const paneldb::CPanelDatabase& Database() const { return db_; }

 private:
  bool ValidPair(int digit, int segment) const;
  // The matrix entry of a short between two table positions, or null.
  const uint8_t* ShortCell(bool digits, int pos_a, int pos_b) const;
  void Refresh(int hint = 0) { RefreshPanel(hint); }
  void Touch() { modified = true; }

  const paneldb::CPanelDatabase& db_;
  DisplayState display_;
};

// The zoom as a scale: multiply by Num and divide by Den.
struct ZoomScale {
  int num = 1, den = 1;
};
ZoomScale ZoomOf(int32_t zoom);

}  // namespace segmo
