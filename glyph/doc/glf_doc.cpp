/*
 * Holds the state of one open document, meaning chip, image, palettes, comment and last font, and
 * tells its views about changes. SetupForChip has to give it a chip before chip-dependent work.
 * Dot edits call NoteChange, and OnIdle later turns any number of them into one update, while
 * undo, redo and palette changes notify at once. Undo keeps whole images in a ring of slots, and
 * PushUndo must run before the edit it is meant to take back.
 */
#include "glyph/doc/glf_doc.h"

#include <algorithm>
#include <cstring>

#include "glyph/doc/default_image.h"

namespace glyph {

namespace {

// The sixteen standard colours T0-T15.
constexpr std::array<Colour, 16> kStandard = {
    Rgb(0, 0, 0),       Rgb(0, 0, 128),   Rgb(0, 128, 0),   Rgb(0, 128, 128),
    Rgb(128, 0, 0),     Rgb(128, 0, 128), Rgb(128, 128, 0), Rgb(192, 192, 192),
    Rgb(128, 128, 128), Rgb(0, 0, 255),   Rgb(0, 255, 0),   Rgb(0, 255, 255),
    Rgb(255, 0, 0),     Rgb(255, 0, 255), Rgb(255, 255, 0), Rgb(255, 255, 255)};

}  // namespace

CGlfDoc::CGlfDoc(GlfAppContext& app) : image(kImageBytes, 0), app_(&app) { SetDefaultPalettes(); }

void CGlfDoc::RemoveView(CGlfViewSink* view) {
  views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
  // Otherwise the next OnIdle would compare against a view that is gone.
  if (change_sender_ == view) change_sender_ = nullptr;
}

// The loop walks views_ itself, so OnDocUpdate must not add or remove views.
void CGlfDoc::UpdateAllViews(CGlfViewSink* except, int hint, intptr_t object) {
  for (CGlfViewSink* view : views_) {
    if (view != except) view->OnDocUpdate(hint, object);
  }
}

Colour* CGlfDoc::Palette(int bits) {
  switch (bits) {
    case 1: return palette1.data();
    case 2: return palette2.data();
    case 3: return palette3.data();
    case 4: return palette4.data();
    default: return nullptr;
  }
}

// The 1-, 3- and 4-bit palettes run from black to white; the 2-bit one is blue, green, red,
// yellow.
void CGlfDoc::SetDefaultPalettes() {
  palette1 = {kStandard[0], kStandard[15]};
  palette2 = {kStandard[9], kStandard[10], kStandard[12], kStandard[14]};
  palette3 = {kStandard[0],  kStandard[9],  kStandard[10], kStandard[11],
              kStandard[12], kStandard[13], kStandard[14], kStandard[15]};
  palette4 = kStandard;
}

bool CGlfDoc::PaletteDepthEnabled(int bits) const {
  return chip && bits >= 1 && bits <= 4 && (chip->pixel_bits_mask >> (bits - 1) & 1);
}

bool CGlfDoc::SetPaletteEntry(int bits, int index, Colour colour) {
  // The depth test comes first: it guarantees that Palette(bits) isn't null and that the shift is
  // in range.
  if (!PaletteDepthEnabled(bits) || index < 0 || index >= (1 << bits)) return false;
  Palette(bits)[index] = colour;
  // A read-only document still shows the new colour but isn't marked as modified.
  if (!ReadOnly()) modified = true;
  UpdateAllViews(nullptr, kHintLayout);
  return true;
}

// With a chip given, the comment and last font get their defaults; otherwise the chip dialog
// supplies all three, and no dialog or no choice returns false with the document untouched. Undo
// steps are kept; Reset is what drops them.
bool CGlfDoc::SetupForChip(const chipdb::CChipDB* given, bool blank) {
  if (given) {
    chip = given;
    comment = kGeneratedComment;
    last_font = given->fonts_range_end;
  } else {
    std::optional<ChipChoice> choice;
    if (app_->chip_dialog) choice = app_->chip_dialog();
    if (!choice || !choice->chip) return false;
    chip = choice->chip;
    comment = choice->comment;
    last_font = choice->last_font;
  }
  // Cached per chip entry, and a failed load is cached too as zeros, so its message appears once.
  // The lookup runs even for a blank image, which can therefore also trigger that message.
  auto found = app_->default_images.find(chip);
  if (found == app_->default_images.end()) {
    std::string folder = app_->db ? app_->db->folder : std::string();
    found = app_->default_images.emplace(chip, LoadDefaultImage(folder, *chip, app_->message)).first;
  }
  if (blank) {
    image.resize(kImageBytes);
    std::memset(image.data(), chip->blank_data ? 0xFF : 0x00, image.size());
  } else {
    image = found->second;
  }
  SetDefaultPalettes();
  return true;
}

// Image, comment and palettes stay as they are until the next SetupForChip.
void CGlfDoc::Reset() {
  chip = nullptr;
  undo_oldest_ = undo_head_ = undo_current_ = 0;
  undo_slots_.clear();
  change_pending_ = false;
  change_sender_ = nullptr;
}

std::string CGlfDoc::MakeTitle(const std::string& title) const {
  // Cutting at the first " : " lets the result be passed in again: "a.crd : X" becomes "a.crd :
  // Y", not "a.crd : X : Y".
  std::string out = title.substr(0, title.find(" : "));
  if (chip) out += " : " + chip->name;
  return out;
}

void CGlfDoc::PushUndo() {
  if (ReadOnly()) return;
  if (undo_slots_.empty()) undo_slots_.resize(kUndoSlots);
  // The new step goes after the one the document stands at, so an edit
  // after undo drops the redo steps beyond it.
  undo_slots_[undo_current_] = image;
  undo_head_ = undo_current_ = (undo_current_ + 1) % kUndoSlots;
  // Head equal to oldest means empty, so a full ring gives up its oldest step and holds at most
  // kUndoSlots - 1.
  if (undo_head_ == undo_oldest_) undo_oldest_ = (undo_oldest_ + 1) % kUndoSlots;
}

bool CGlfDoc::CanUndo() const { return undo_current_ != undo_oldest_ && undo_lock <= 0; }
bool CGlfDoc::CanRedo() const { return undo_current_ != undo_head_ && undo_lock <= 0; }

void CGlfDoc::Undo() {
  if (!CanUndo()) return;
  // At the head the current image is in no slot yet; without this copy Redo would have nothing to
  // return to.
  if (undo_current_ == undo_head_) undo_slots_[undo_head_] = image;  // so redo comes back
  // Adding kUndoSlots - 1 steps back by one without going below 0: slot 0 leads to the last slot.
  undo_current_ = (undo_current_ + kUndoSlots - 1) % kUndoSlots;
  image = undo_slots_[undo_current_];
  modified = true;
  UpdateAllViews(nullptr, kHintDropSelection);
  UpdateAllViews(nullptr, kHintImageChanged);
}

void CGlfDoc::Redo() {
  if (!CanRedo()) return;
  undo_current_ = (undo_current_ + 1) % kUndoSlots;
  image = undo_slots_[undo_current_];
  modified = true;
  UpdateAllViews(nullptr, kHintDropSelection);
  UpdateAllViews(nullptr, kHintImageChanged);
}

void CGlfDoc::NoteChange(CGlfViewSink* sender) {
  change_pending_ = true;
  // The latest sender wins; it alone is skipped when the collected changes are announced.
  change_sender_ = sender;
}

void CGlfDoc::OnIdle() {
  if (!change_pending_) return;
  // Flag and sender are cleared before the views are called, so a change made during the update
  // stays pending for the next idle.
  change_pending_ = false;
  modified = true;
  CGlfViewSink* sender = change_sender_;
  change_sender_ = nullptr;
  UpdateAllViews(sender, kHintImageChanged);
}

void CGlfDoc::ApplyFileProperty(const ChipChoice& choice) {
  if (ReadOnly()) return;
  bool changed = false;
  if (choice.chip && choice.chip != chip) {
    // SetupForChip overwrites the comment with the generated one. Restoring it makes the
    // comparison further down run against the document's own comment.
    std::string kept = comment;
    // This replaces the image by the new chip's default image and sets last_font to its range end,
    // which the next test then compares with the choice.
    SetupForChip(choice.chip, false);
    comment = kept;
    changed = true;
  }
  if (chip && chip->fonts_range_end != 0 && choice.last_font != last_font) {
    last_font = choice.last_font;
    changed = true;
  }
  if (choice.comment != comment) {
    comment = choice.comment;
    changed = true;
  }
  if (changed) {
    modified = true;
    UpdateAllViews(nullptr, kHintLayout);
  }
}

}  // namespace glyph
