// Every chip of the delivered database through both file forms: a new
// document, each class of dot pattern written to every font of every
// configuration, saved, loaded and compared font by font, for the same chip.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "glyph/chipdb/zcd_script.h"
#include "glyph/doc/crd_file.h"
#include "glyph/doc/dot_map.h"
#include "glyph/edit/view_model.h"

namespace {

using namespace glyph;

// Checker uses only the lowest and highest value, diagonal steps through all of them. With four
// colours a top row starts 0, 3, 0, 3 in the first and 0, 1, 2, 3 in the second; with two colours
// they are the same.
enum class Pattern { kBlank, kFull, kChecker, kDiagonal, kRandom };

uint8_t PatternValue(Pattern p, int x, int y, int colours, std::mt19937& random) {
  switch (p) {
    case Pattern::kBlank: return 0;
    case Pattern::kFull: return static_cast<uint8_t>(colours - 1);
    case Pattern::kChecker: return static_cast<uint8_t>((x + y) % 2 ? colours - 1 : 0);
    case Pattern::kDiagonal: return static_cast<uint8_t>((x + y) % colours);
    case Pattern::kRandom: return static_cast<uint8_t>(random() % colours);
  }
  return 0;
}

// The expected fonts are read back from the source document, then compared with what a second
// document holds after SaveCrd and LoadCrd, once for each value of elf_form.
TEST(DeliveredDatabase, EveryChipRoundTripsEveryPatternInBothForms) {
  chipdb::CChipDatabase db;
  int scripts = 0;
  for (const auto& file : std::filesystem::directory_iterator(QENTRA_GLF2_DB_DIR)) {
    if (file.path().extension() != ".ZCD") continue;
    std::vector<std::string> messages;
    chipdb::ZcdOptions options;
    options.messages = [&](const std::string& text) { messages.push_back(text); };
    ASSERT_TRUE(chipdb::LoadZcdScript(db, file.path().string(), options));
    // The message is streamed only when the check fails, so messages[0] is not touched while the
    // list is empty.
    EXPECT_TRUE(messages.empty()) << messages[0];
    ++scripts;
  }
  // Without these two checks an empty directory would let the test pass with nothing tried.
  ASSERT_GT(scripts, 0);
  ASSERT_FALSE(db.chips.empty());
  GlfAppContext app;
  app.db = &db;
  app.edit_fixed_fonts = true;
  // A fixed seed gives the same number sequence on each run, though which font gets which numbers
  // follows the order in which the scripts were loaded.
  std::mt19937 random(7);
  for (auto& owned : db.chips) {
    chipdb::CChipDB& chip = *owned;
    for (uint32_t c = 0; c < chip.font_config_count; ++c) {
      const chipdb::FontConfig& config = chip.font_configs[c];
      // Two pixel bits give four colours, so dot values run from 0 to 3.
      int colours = 1 << config.pixel_bits;
      for (Pattern p : {Pattern::kBlank, Pattern::kFull, Pattern::kChecker, Pattern::kDiagonal,
                        Pattern::kRandom}) {
        CGlfDoc doc(app);
        ASSERT_TRUE(doc.SetupForChip(&chip, true));
        if (chip.fonts_range_end != 0) doc.last_font = chip.fonts_range_end;
        std::vector<GlyphBuffer> written(config.fonts.size());
        for (size_t e = 0; e < config.fonts.size(); ++e) {
          GlyphBuffer g{};
          for (int y = 0; y < kGlyphRows; ++y) {
            for (int x = 0; x < kGlyphColumns; ++x) g[y][x] = PatternValue(p, x, y, colours, random);
          }
          WriteGlyph(doc, config, e, g);
        }
        // Read only after all fonts are written: a dot that a write drops or a later font
        // overwrites is then already part of the expected value, and the comparison measures
        // saving and loading alone.
        for (size_t e = 0; e < config.fonts.size(); ++e) ReadGlyph(doc, config, e, written[e]);
        GlfViewModel view;
        view.Attach(doc);
        view.SelectConfig(static_cast<int>(c));
        CrdViewState state;
        view.StoreTo(state);
        for (int elf : {0, 1}) {
          // The form is a field of the shared chip record, so it is changed for the save only. It
          // is put back before the assertions, which leave the function on failure, and before
          // LoadCrd looks at the database.
          int saved_form = chip.elf_form;
          chip.elf_form = elf;
          std::string bytes = SaveCrd(doc, state, "ROUND.CRD", nullptr, false);
          chip.elf_form = saved_form;
          CGlfDoc back(app);
          // Built on the same context and so the same database, which lets the chips be compared
          // by address below.
          CrdViewState back_state;
          std::string why;
          ASSERT_TRUE(LoadCrd(back, back_state, bytes, &why))
              << chip.name << " configuration " << c << " form " << elf << ": " << why;
          // The file names its chip by its first ID string, which no chip
          // before it has: the document comes back for the same chip.
          EXPECT_EQ(back.chip, &chip) << chip.name << " comes back as "
                                      << (back.chip ? back.chip->name : std::string("none"));
          EXPECT_EQ(back.last_font, doc.last_font);
          EXPECT_EQ(back_state.header, state.header);
          // The range's end is inclusive, hence the + 1 in the comparison; bytes outside the range
          // are not compared.
          RomRange range = DocumentRomRange(chip, doc.last_font);
          EXPECT_TRUE(std::equal(doc.image.begin() + range.start, doc.image.begin() + range.end + 1,
                                 back.image.begin() + range.start));
          for (size_t e = 0; e < config.fonts.size(); ++e) {
            GlyphBuffer g;
            ReadGlyph(back, config, e, g);
            // Stops at the first differing font, naming the chip, font and form.
            ASSERT_EQ(g, written[e]) << chip.name << " font " << e << " form " << elf;
          }
        }
      }
    }
  }
}

}  // namespace
