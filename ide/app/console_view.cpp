#include "ide/app/console_view.h"

#include <wx/textctrl.h>

#include <algorithm>

#include "ide/core/build_console.h"

namespace ideapp {
namespace {

// Bytes taken from the console per slice; a slice's lines are coloured
// before the next one is shown, so colouring always happens at the end of
// the control's text, where it costs the least.
constexpr size_t kSliceBytes = 64 * 1024;

// The length of the sequence at `i` as Displayable takes it: 0 when it is
// cut off by the end, and `valid` false when it becomes U+FFFD.
size_t SequenceAt(std::string_view bytes, size_t i, bool& valid) {
  const unsigned char c = static_cast<unsigned char>(bytes[i]);
  const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  valid = false;
  if (len == 0) return 1;
  if (i + len > bytes.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return 1;
  valid = true;
  return len;
}

}  // namespace

wxString Displayable(std::string_view bytes, std::string* held) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    bool valid = false;
    size_t len = SequenceAt(bytes, i, valid);
    if (len == 0 && held) {
      *held = std::string(bytes.substr(i));
      break;
    }
    if (!valid) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    out.append(bytes.substr(i, len));
    i += len;
  }
  return wxString::FromUTF8(out.data(), out.size());
}

long DisplayedLength(std::string_view bytes) {
  long n = 0;
  for (size_t i = 0; i < bytes.size(); ++n) {
    bool valid = false;
    const size_t len = SequenceAt(bytes, i, valid);
    i += valid ? len : 1;
  }
  return n;
}

bool ConsoleView::CatchUp(ide::BuildConsole& console, std::chrono::steady_clock::duration budget) {
  const auto until = std::chrono::steady_clock::now() + budget;
  bool more = false;
  do {
    ide::BuildConsole::Slice slice = console.TextSince(shown_.size(), kSliceBytes, dropped_seen_);
    dropped_seen_ = slice.dropped_total;
    if (slice.dropped > 0) DropFront(static_cast<size_t>(std::min<uint64_t>(slice.dropped, shown_.size())));
    if (slice.kept < shown_.size()) {
      // A backspace took back shown text: the control loses it too, and the
      // line it was in is looked at again.
      control_->Remove(DisplayedLength(std::string_view(shown_).substr(0, slice.kept)),
                       control_->GetLastPosition());
      shown_.resize(slice.kept);
      if (next_line_ > shown_.size()) {
        const size_t nl = shown_.rfind('\n');
        next_line_ = nl == std::string::npos ? 0 : nl + 1;
        next_pos_ = DisplayedLength(std::string_view(shown_).substr(0, next_line_));
      }
    }
    std::string held;
    if (!slice.text.empty()) {
      control_->AppendText(Displayable(slice.text, &held));
      shown_.append(slice.text, 0, slice.text.size() - held.size());
      ColourFinishedLines();
    }
    // An incomplete sequence at the very end waits for the rest of it.
    more = shown_.size() + held.size() < slice.total;
  } while (more && std::chrono::steady_clock::now() < until);
  control_->ShowPosition(control_->GetLastPosition());
  return more;
}

void ConsoleView::ColourFinishedLines() {
  using Colour = ide::BuildOutputPatterns::Colour;
  size_t begin = next_line_;
  long pos = next_pos_;
  for (;;) {
    const size_t end = shown_.find('\n', begin);
    if (end == std::string::npos) break;  // the last line is the one being written
    const std::string_view line(shown_.data() + begin, end - begin);
    const long len = DisplayedLength(line);
    const Colour c = patterns_.Classify(line);
    if (c != Colour::kPlain) {
      const bool blue = c == Colour::kBlue;
      control_->SetStyle(pos, pos + len, wxTextAttr(blue ? wxColour(0, 0, 255) : wxColour(255, 0, 0)));
      (blue ? coloured_.first : coloured_.second)++;
    }
    pos += len + 1;
    begin = end + 1;
  }
  next_line_ = begin;
  next_pos_ = pos;
}

void ConsoleView::DropFront(size_t bytes) {
  // The console dropped whole lines; the control loses the same.
  control_->Remove(0, DisplayedLength(std::string_view(shown_).substr(0, bytes)));
  shown_.erase(0, bytes);
  if (next_line_ > bytes) {
    next_line_ -= bytes;
    next_pos_ = DisplayedLength(std::string_view(shown_).substr(0, next_line_));
  } else {
    next_line_ = 0;
    next_pos_ = 0;
  }
}

void ConsoleView::Clear() {
  control_->Clear();
  std::string().swap(shown_);
  next_line_ = 0;
  next_pos_ = 0;
  coloured_ = {0, 0};
}

}  // namespace ideapp
