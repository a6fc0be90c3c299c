// The text of a file with an overlong line: edits at the ends and in the
// middle of a 20 MB line and their undo, columns with tabs and double-byte
// characters against a plain count, the line index over every kind of line
// ending, and a save that writes the bytes as they are.
#include "editor/core/long_line_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "testing/temp_folder.h"

namespace {

using editor::LongLineText;

// The column of byte `pos` of `text` counted from the start of its line,
// one character at a time.
int64_t PlainColumn(const std::string& text, int64_t pos, int tab, const editor::CodePageChars& chars) {
  int64_t start = pos;
  while (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r') --start;
  int64_t col = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (int64_t i = start; i < pos;) {
    if (p[i] == '\t') {
      col = (col / tab + 1) * tab;
      ++i;
      continue;
    }
    const size_t len = chars.Length(p + i, text.size() - static_cast<size_t>(i));
    col += chars.Cells(p + i, len);
    i += static_cast<int64_t>(len);
  }
  return col;
}

// Line starts as a reader of the file sees them: after LF, after CR LF,
// after a CR alone.
std::vector<int64_t> PlainLineStarts(const std::string& text) {
  std::vector<int64_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
      starts.push_back(static_cast<int64_t>(i + 1));
  }
  return starts;
}

void ExpectSameAs(LongLineText& t, const std::string& text, const std::string& what) {
  ASSERT_EQ(t.Size(), static_cast<int64_t>(text.size())) << what;
  ASSERT_EQ(t.Whole(), text) << what;
  const std::vector<int64_t> starts = PlainLineStarts(text);
  ASSERT_EQ(t.LineCount(), static_cast<int64_t>(starts.size())) << what;
  for (size_t i = 0; i < starts.size(); ++i) ASSERT_EQ(t.LineStart(static_cast<int64_t>(i)), starts[i]) << what;
}

// A text of `bytes` with tabs, CP932 characters of two bytes (a 0x5C trail
// byte among them) and, every `line` bytes, a CR LF.
std::string Mixed(size_t bytes, size_t line) {
  static const char* const kPieces[] = {"mov r3, #1", "\t", "\x95\x5C", "\x83\x74", " ; ", "ab\tc", "\xB1"};
  std::string out;
  std::mt19937 random(7);
  size_t since = 0;
  while (out.size() < bytes) {
    const std::string piece = kPieces[random() % 7];
    out += piece;
    since += piece.size();
    if (line && since >= line) {
      out += "\r\n";
      since = 0;
    }
  }
  return out;
}

TEST(LongLineText, EditsAtTheEndsAndTheMiddleOfA20MbLineUndoToTheSameBytes) {
  std::string line;
  line.reserve(20000000);
  for (int n = 0; line.size() < 20000000; ++n) line += "mov r3, #0x" + std::to_string(n % 9973) + " ; ";
  line.resize(20000000);
  LongLineText t(932, 8);
  t.SetText(line);
  ASSERT_EQ(t.LineCount(), 1);
  EXPECT_EQ(t.ColumnOf(t.Size()), 20000000);
  EXPECT_FALSE(t.Modified());

  struct Edit {
    const char* where;
    int64_t from, to;
    std::string bytes;
  };
  const Edit edits[] = {
      {"typed at the end", 20000000, 20000000, "x"},
      {"typed at the start", 0, 0, "\t\x95\x5C"},
      {"typed in the middle", 10000000, 10000000, "yz"},
      {"deleted in the middle", 5000000, 5000010, ""},
      {"replaced across blocks", 100, 40000, "\x83\x74"},
  };
  std::string expect = line;
  for (const Edit& e : edits) {
    t.Replace(e.from, e.to, e.bytes);
    expect.replace(static_cast<size_t>(e.from), static_cast<size_t>(e.to - e.from), e.bytes);
    ASSERT_EQ(t.Size(), static_cast<int64_t>(expect.size())) << e.where;
    EXPECT_TRUE(t.Modified()) << e.where;
    EXPECT_EQ(t.LineCount(), 1) << e.where;
  }
  EXPECT_EQ(t.Whole(), expect);
  const editor::CodePageChars& chars = t.Chars();
  for (int64_t pos : {int64_t{0}, int64_t{1}, int64_t{3}, int64_t{5000000}, t.Size() - 1, t.Size()})
    EXPECT_EQ(t.ColumnOf(pos), PlainColumn(expect, pos, 8, chars)) << pos;
  // The end of the line is found by its column.
  EXPECT_EQ(t.PositionAtColumn(0, t.ColumnOf(t.Size())), t.Size());
  EXPECT_EQ(t.PositionAtColumn(0, 1 << 30), t.Size());

  int64_t caret = -1;
  while (t.Undo(&caret)) {
  }
  EXPECT_EQ(t.Whole(), line);
  EXPECT_FALSE(t.Modified());
  EXPECT_EQ(caret, 20000000);  // where the first edit was
  while (t.Redo(&caret)) {
  }
  EXPECT_EQ(t.Whole(), expect);
  EXPECT_TRUE(t.Modified());
}

TEST(LongLineText, TypingIsOneUndoStepAndASaveEndsIt) {
  LongLineText t(1252);
  t.SetText("abc");
  for (const char* c : {"x", "y", "z"}) t.Replace(t.Size(), t.Size(), c, true);
  t.SetSavePoint();
  t.Replace(t.Size(), t.Size(), "!", true);
  EXPECT_TRUE(t.Modified());
  int64_t caret = 0;
  ASSERT_TRUE(t.Undo(&caret));
  EXPECT_FALSE(t.Modified());
  EXPECT_EQ(t.Whole(), "abcxyz");
  ASSERT_TRUE(t.Undo(&caret));
  EXPECT_EQ(t.Whole(), "abc");
  EXPECT_EQ(caret, 3);
  EXPECT_TRUE(t.Modified());
  // A new edit after an undo past the save point: the saved text cannot
  // come back by redo, the document stays modified.
  t.Replace(0, 0, "q");
  EXPECT_FALSE(t.CanRedo());
  ASSERT_TRUE(t.Undo(&caret));
  EXPECT_TRUE(t.Modified());
}

TEST(LongLineText, ColumnsAndBytesAgreeWithAPlainCountOverRandomEdits) {
  struct Case {
    int code_page, tab;
    size_t line;
  };
  for (const Case c : {Case{932, 8, 0}, Case{932, 4, 0}, Case{932, 8, 3000}, Case{1252, 4, 50000}}) {
    const std::string what = "cp" + std::to_string(c.code_page) + " tab " + std::to_string(c.tab) + " lines of " +
                             std::to_string(c.line);
    std::string text = Mixed(120000, c.line);
    LongLineText t(c.code_page, c.tab);
    t.SetText(text);
    ExpectSameAs(t, text, what);
    std::mt19937 random(11);
    for (int round = 0; round < 60; ++round) {
      // Edits at character boundaries: the text's own bytes moved about,
      // line endings of every kind among them.
      auto boundary = [&](int64_t around) {
        const int64_t line = t.LineOf(around);
        return t.PositionAtColumn(line, t.ColumnOf(std::max(t.LineStart(line), around)) % 997);
      };
      const int64_t from = boundary(static_cast<int64_t>(random() % (text.size() + 1)));
      int64_t to = from;
      for (unsigned k = random() % 40; k > 0 && to < t.Size(); --k) to = t.NextChar(to);
      static const char* const kInserts[] = {"", "x", "\t", "\x95\x5C", "\r\n", "\n", "\r", "a\tb\x83\x74\rc"};
      const std::string bytes = kInserts[random() % 8];
      t.Replace(from, to, bytes);
      text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), bytes);
      ExpectSameAs(t, text, what + " round " + std::to_string(round));
      for (int q = 0; q < 20; ++q) {
        const int64_t line = static_cast<int64_t>(random() % static_cast<unsigned>(t.LineCount()));
        const int64_t want = static_cast<int64_t>(random() % 4000);
        const int64_t pos = t.PositionAtColumn(line, want);
        ASSERT_GE(pos, t.LineStart(line));
        ASSERT_LE(pos, t.LineEnd(line));
        const int64_t col = t.ColumnOf(pos);
        ASSERT_EQ(col, PlainColumn(text, pos, c.tab, t.Chars())) << what << " line " << line;
        // The character found covers the column, or the line ends before it.
        ASSERT_TRUE(col <= want || pos == t.LineStart(line)) << what;
        if (pos < t.LineEnd(line)) {
          ASSERT_GT(t.ColumnOf(t.NextChar(pos)), want) << what;
        }
        // Steps back and forth land on the same boundaries.
        if (pos > t.LineStart(line)) {
          ASSERT_EQ(t.NextChar(t.PrevChar(pos)), pos) << what;
        }
      }
    }
  }
}

TEST(LongLineText, ATabWidthChangeMovesTheColumnsAfterTabs) {
  LongLineText t(932, 8);
  t.SetText("a\tb\x95\x5C\tc");
  EXPECT_EQ(t.ColumnOf(2), 8);
  EXPECT_EQ(t.ColumnOf(5), 11);  // the double-byte character is two cells
  EXPECT_EQ(t.ColumnOf(6), 16);
  t.SetTabWidth(4);
  EXPECT_EQ(t.ColumnOf(2), 4);
  EXPECT_EQ(t.ColumnOf(6), 8);
  // Inside a tab's or a wide character's cells: that character, or the
  // nearer of its edges.
  EXPECT_EQ(t.PositionAtColumn(0, 6), 3);
  EXPECT_EQ(t.PositionAtColumn(0, 6, true), 5);
  EXPECT_EQ(t.PositionAtColumn(0, 2, true), 1);
  EXPECT_EQ(t.PositionAtColumn(0, 3, true), 2);
}

TEST(LongLineText, StepsOverALineEndingAsOneCharacter) {
  LongLineText t(932);
  t.SetText("ab\r\ncd\ref\n");
  ASSERT_EQ(t.LineCount(), 4);
  EXPECT_EQ(t.LineEnd(0), 2);
  EXPECT_EQ(t.NextChar(2), 4);
  EXPECT_EQ(t.PrevChar(4), 2);
  EXPECT_EQ(t.PrevChar(7), 6);
  EXPECT_EQ(t.LineOf(10), 3);
  EXPECT_EQ(t.LineEnd(3), 10);
}

TEST(LongLineText, LoadAndSaveKeepTheFilesBytes) {
  testing_support::TempFolder temp;
  std::string bytes = Mixed(300000, 0) + "\r\nsecond\nthird\rlast \x83\x5C";
  const std::string path = temp.Write("line.S", bytes);
  LongLineText t(932);
  editor::LoadedFile info;
  std::string error;
  ASSERT_TRUE(t.Load(path, info, &error)) << error;
  EXPECT_TRUE(info.exact);
  EXPECT_EQ(info.ending, editor::LineEnding::kCrLf);
  EXPECT_EQ(t.LineCount(), 4);
  t.Replace(t.Size(), t.Size(), "x", true);
  bytes += "x";
  ASSERT_EQ(editor::SaveFileBytes(path, t.Whole(), &error), editor::SaveResult::kSaved) << error;
  EXPECT_EQ(temp.Read("line.S"), bytes);

  // Bytes that are no text of the code page are kept, and said to be so.
  const std::string bad = std::string(1000, 'a') + "\x81\x7F" + "b";
  ASSERT_TRUE(t.Load(temp.Write("bad.S", bad), info, &error)) << error;
  EXPECT_FALSE(info.exact);
  EXPECT_EQ(info.first_bad_offset, 1000);
  EXPECT_EQ(t.Whole(), bad);
}

TEST(LongLineText, LongestLineIsMeasuredOverEveryEnding) {
  testing_support::TempFolder temp;
  struct Case {
    std::string bytes;
    uint64_t longest;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"ab\r\nabcd\nx", 4},
      {"ab\rabcdef\r\n", 6},
      {std::string(3u << 20, 'a') + "\n" + std::string(100, 'b'), 3u << 20},
  };
  for (const Case& c : cases)
    EXPECT_EQ(editor::LongestLineBytes(temp.Write("f.txt", c.bytes), 1u << 30), c.longest) << c.bytes.size();
  // Reading stops once a line is known to be long enough.
  EXPECT_GT(editor::LongestLineBytes(temp.Write("f.txt", std::string(5u << 20, 'a')), 1u << 20), 1u << 20);
  EXPECT_EQ(editor::LongestLineBytes(temp.File("missing.txt"), 10), 0u);
}

TEST(LongLineText, PastedLineEndingsBecomeTheFilesOwn) {
  EXPECT_EQ(editor::WithLineEndings("a\nb\r\nc\rd", editor::LineEnding::kCrLf), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(editor::WithLineEndings("a\r\nb", editor::LineEnding::kLf), "a\nb");
}

}  // namespace
