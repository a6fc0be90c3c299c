// The report keywords of the ROM check scripts: the mask option header, the
// option lines with their marks, texts and form feeds, and the character
// font pages.
#include <cstdio>

#include "platform/path.h"
#include "utils/talis2/zrd_parse.h"

namespace talis2 {

namespace {

constexpr size_t kMaxMarks = 64;
constexpr char kNotAvailable[] = "(NOT AVAILABLE)";
// One less than the text's 15 characters, so over a group of exactly 14 columns the text also
// covers the column before it.
constexpr size_t kNotAvailableSpan = 14;

// One PRINT condition: A, A&B, A|B or A@B.
bool PrintMark(const RomCheck& rc, const std::string& text, char& mark) {
  unsigned a[3], b[3];
  const char* t = text.c_str();
  auto holds = [&](const unsigned* c, bool& h) {
    return OptionHolds(rc, ZrdCondition{c[0], c[1], c[2]}, h);
  };
  bool ha, hb;
  for (char op : {'&', '|', '@'}) {
    // The operator is written over the '?' at index 8 and then has to match literally, so
    // "10-F0/30&11-01/01" yields six numbers in the '&' round.
    char form[] = "%x-%x/%x?%x-%x/%x";
    form[8] = op;
    if (std::sscanf(t, form, &a[0], &a[1], &a[2], &b[0], &b[1], &b[2]) != 6) continue;
    // Both sides are looked up before they are combined, so an offset out of range on either side
    // fails the line whatever the other side says.
    if (!holds(a, ha) || !holds(b, hb)) return false;
    // '@' makes the second condition decide availability: when it does not hold, the mark is '?',
    // which MarkLine may turn into the (NOT AVAILABLE) text.
    if (op == '&') mark = ha && hb ? '*' : '.';
    else if (op == '|') mark = ha || hb ? '*' : '.';
    else mark = !hb ? '?' : ha ? '*' : '.';
    return true;
  }
  // Tried after the pairs, because this shorter form also matches the start of a pair and would
  // drop its second half.
  if (std::sscanf(t, "%x-%x/%x", &a[0], &a[1], &a[2]) != 3 || !holds(a, ha)) return false;
  mark = ha ? '*' : '.';
  return true;
}

// One PRINTL condition: offset, mask and value in 3, 2 and 2 hex digits,
// then '&' or '|' and a second one, or a second one directly behind.
bool ShortCondition(const RomCheck& rc, const std::string& text, size_t at, bool& h) {
  // All seven digits must be there: "0123F30" reads as offset 0x012, mask 0x3F and value 0x30.
  if (at + 7 > text.size()) return false;
  unsigned offset, mask, value;
  std::string field = text.substr(at, 7);
  if (std::sscanf(field.c_str(), "%3x%2x%2x", &offset, &mask, &value) != 3) return false;
  return OptionHolds(rc, ZrdCondition{offset, mask, value}, h);
}

bool PrintLMark(const RomCheck& rc, const std::string& text, char& mark) {
  bool ha, hb;
  if (!ShortCondition(rc, text, 0, ha)) return false;
  // Character 7 picks the form. '&' and '|' are no hexadecimal digits, so they cannot be the start
  // of a second condition; without them that condition starts at 7 itself and works like '@' in
  // PrintMark.
  if (text.size() == 7) {
    mark = ha ? '*' : '.';
  } else if (text[7] == '&') {
    if (!ShortCondition(rc, text, 8, hb)) return false;
    mark = ha && hb ? '*' : '.';
  } else if (text[7] == '|') {
    if (!ShortCondition(rc, text, 8, hb)) return false;
    mark = ha || hb ? '*' : '.';
  } else {
    if (!ShortCondition(rc, text, 7, hb)) return false;
    mark = !hb ? '?' : ha ? '*' : '.';
  }
  return true;
}

// Puts one mark on each run of '?' of the template, then blanks every group
// of '?' marks that spans 14 columns or more and centres "(NOT AVAILABLE)"
// over it.
std::string MarkLine(const std::string& templ, const std::string& marks) {
  std::string line = templ;
  size_t run = 0;
  for (size_t i = 0; i < line.size();) {
    if (line[i] != '?') {
      ++i;
      continue;
    }
    char mark = run < marks.size() ? marks[run] : '-';
    ++run;
    while (i < line.size() && templ[i] == '?') line[i++] = mark;
  }
  // Starts at column 1: a 14-column group at column 0 would make first + last + 1 - 15 wrap below
  // zero in size_t.
  for (size_t i = 1; i < line.size();) {
    if (line[i] != '?') {
      ++i;
      continue;
    }
    // Blanks between '?' marks join the group, but last moves on a '?' alone, so trailing blanks
    // do not widen it.
    size_t first = i, last = i;
    while (i < line.size() && (line[i] == '?' || line[i] == ' ')) {
      if (line[i] == '?') last = i;
      ++i;
    }
    if (last - first + 1 >= kNotAvailableSpan) {
      for (size_t k = first; k <= last; ++k) line[k] = ' ';
      // For columns 10 to 29 this is (10 + 29 + 1 - 15) / 2 = 12, so the text fills 12 to 26.
      size_t column = (first + last + 1 - (sizeof kNotAvailable - 1)) / 2;
      line.replace(column, sizeof kNotAvailable - 1, kNotAvailable);
    }
  }
  return line;
}

// mark_of chooses the condition syntax, PrintMark or PrintLMark. args must hold at least the
// template; an empty one prints a bare line end.
bool PrintLine(RomCheck& rc, ZrdArgs args,
               bool (*mark_of)(const RomCheck&, const std::string&, char&)) {
  const std::string& templ = args[0];
  if (templ.empty()) {
    rc.ReportPrintf("\n");
    return true;
  }
  std::string marks(kMaxMarks, '-');
  ZrdArgs conditions = args.subspan(1);
  if (conditions.size() > kMaxMarks) return false;
  // The marks are settled before anything is printed, so a bad condition leaves no partial line in
  // the report.
  for (size_t i = 0; i < conditions.size(); ++i) {
    if (!mark_of(rc, conditions[i], marks[i])) return false;
  }
  rc.ReportPrintf("          %s\n", MarkLine(templ, marks).c_str());
  return true;
}

bool NoCr(ZrdArgs args, bool& no_cr) {
  no_cr = !args.empty();
  return args.empty() || args[0] == "NOCR";
}

}  // namespace

bool ZrdPrintHeader(RomCheck& rc, ZrdArgs) {
  std::tm now = rc.clock();
  rc.ReportPrintf("%56s%02d/%02d/%02d %02d:%02d:%02d\n", "", now.tm_year % 100, now.tm_mon + 1,
                  now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  rc.ReportPrintf("      ****** %-10s MASK OPTION (TALIS2 V%s/Database V%s) ******\n",
                  rc.chip_name.c_str(), kTalisVersion, rc.db_version.c_str());
  rc.ReportPrintf("\n");
  // The file name without its folder (there are no drive letters here).
  platform::PathParts parts = platform::SplitPath(rc.hex_path);
  rc.ReportPrintf("               [ FILE NAME ]  %s%-8s%s", "", parts.name.c_str(),
                  parts.ext.c_str());
  if (!rc.opt_version.empty()) rc.ReportPrintf(" (Option V%s)", rc.opt_version.c_str());
  rc.ReportPrintf("\n");
  for (size_t i = 0; i < rc.comments.size(); ++i) {
    rc.ReportPrintf(i == 0 ? "               [ COMMENTS  ]  %s\n" : "                              %s\n",
                    rc.comments[i].c_str());
  }
  return true;
}

bool ZrdPrint(RomCheck& rc, ZrdArgs args) { return PrintLine(rc, args, PrintMark); }
bool ZrdPrintL(RomCheck& rc, ZrdArgs args) { return PrintLine(rc, args, PrintLMark); }

bool ZrdText(RomCheck& rc, ZrdArgs args) {
  rc.ReportPrintf("%s\n", args[0].c_str());
  return true;
}

bool ZrdFormFeed(RomCheck& rc, ZrdArgs args) {
  bool no_cr;
  if (!NoCr(args, no_cr)) return false;
  rc.ReportPrintf(no_cr ? "\f" : "\f\n");
  return true;
}

bool ZrdPrintGlfHeader(RomCheck& rc, ZrdArgs args) {
  bool no_cr;
  if (!NoCr(args, no_cr)) return false;
  rc.ReportPrintf("      **** %-10s CHARACTER FONT (TALIS2 V%s/Database V%s) *****\n",
                  rc.chip_name.c_str(), kTalisVersion, rc.db_version.c_str());
  if (!no_cr) rc.ReportPrintf("\n");
  rc.ReportPrintf("               [ FILE NAME ]  %s\n", rc.hex_path.c_str());
  return true;
}

bool ZrdPrintGlf(RomCheck& rc, ZrdArgs args) {
  constexpr size_t kPageColumns = 256;
  unsigned first;
  int count, gap;
  // First font in hexadecimal, count and gap in decimal: "20/16-2" prints fonts 0x20 to 0x2F with
  // a gap of 2.
  if (std::sscanf(args[1].c_str(), "%x/%d-%d", &first, &count, &gap) != 3) return false;
  // The sum is taken in 64 bits so that a huge count cannot wrap past the check.
  if (count < 0 || gap < 0 || first >= kFontCount ||
      int64_t{first} + count > kFontCount) {
    return false;
  }
  const GlyphWindow& w = rc.glyph;
  const std::string& title = args[0];
  const size_t t = title.size();
  const int64_t pitch = int64_t{w.column_count} + gap;
  // Every line is cut where the next font would start, and at the page's width.
  const size_t width = static_cast<size_t>(
      std::min<int64_t>(kPageColumns, int64_t(t) + 3 + pitch * count));
  for (int r = 0; r < w.row_count; ++r) {
    std::string line(kPageColumns, ' ');
    if (r == 0) line.replace(0, std::min(t, kPageColumns), title, 0, kPageColumns);
    int row = w.first_row + r;
    char label[8];
    std::snprintf(label, sizeof label, "%2X ", row & 0xFF);
    for (size_t k = 0; k < 3 && t + k < kPageColumns; ++k) line[t + k] = label[k];
    for (int f = 0; f < count; ++f) {
      uint16_t bits = rc.font_table[first + static_cast<unsigned>(f)][static_cast<size_t>(row)];
      for (int c = 0; c < w.column_count; ++c) {
        int64_t column = int64_t(t) + 3 + pitch * f + c;
        if (column >= int64_t(kPageColumns)) break;
        // Column 0 is bit 15 and column 15 is bit 0; columns 16 to 31 give a negative bit and
        // count as clear, and 32 wraps back to column 0.
        int bit = 15 - ((w.first_column + c) & 31);
        bool set = bit >= 0 && (bits >> bit & 1) != 0;
        // A nonzero style draws set bits as 'E', style 0 draws the clear ones.
        line[static_cast<size_t>(column)] = (set == (w.style != 0)) ? 'E' : '.';
      }
    }
    line.resize(width);
    rc.ReportPrintf("%s\n", line.c_str());
  }
  return true;
}

}  // namespace talis2
