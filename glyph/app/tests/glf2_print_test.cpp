// Printing through the toolkit's PostScript printer into a file: one page
// per 256 fonts, the title in the header, the undo lock released after;
// the print face of either language.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>
#include <filesystem>

#include "glyph/app/glf_font.h"
#include "glyph/app/glf_print.h"
#include "glyph/chipdb/zcd_script.h"
#include "glyph/doc/dot_map.h"
#include "testing/gui/in_process_toolkit.h"
#include "testing/temp_folder.h"

namespace {

TEST(Glf2Print, TheDeliveredChipPrintsOnePageToAPostScriptFile) {
  testing_support::TempFolder temp;
  testing_gui::InProcessToolkit toolkit(temp.Path(), "glf2_print");
  ASSERT_TRUE(toolkit.Ok()) << toolkit.Error();
  chipdb::CChipDatabase db;
  chipdb::LoadZcdScript(db, QENTRA_GLF2_DB_DIR "/TQ71F000.ZCD", {});
  ASSERT_FALSE(db.chips.empty());
  glyph::GlfAppContext app;
  app.db = &db;
  glyph::CGlfDoc doc(app);
  ASSERT_TRUE(doc.SetupForChip(db.chips[0].get(), true));
  doc.last_font = 0x3F;  // fonts 40-7F print on pink
  glyph::WriteDot(doc, nullptr, db.chips[0]->font_configs[0], 1, 2, 3, 1);
  glyph::GlfPrintout printout(doc, "font.crd : TQ71F000");
  EXPECT_EQ(printout.Pages(), 1);
  std::string path = temp.File("fonts.ps");
  ASSERT_TRUE(glyph::PrintToPostScriptFile(doc, "font.crd : TQ71F000", path));
  std::string ps = temp.Read("fonts.ps");
  std::filesystem::copy_file(path, testing_gui::ArtefactPath("fonts.ps"), std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(ps.rfind("%!PS", 0), 0u);
  EXPECT_NE(ps.find("%%Page: 1"), std::string::npos);
  EXPECT_EQ(ps.find("%%Page: 2"), std::string::npos);
  EXPECT_NE(ps.find("(font.crd : TQ71F000)"), std::string::npos);
  EXPECT_NE(ps.find("(Page 1 )"), std::string::npos);
  EXPECT_NE(ps.find("(+0F)"), std::string::npos);
  // Fonts past the last font are filled pink.
  EXPECT_NE(ps.find("1.000000 0.752941 0.752941 setrgbcolor"), std::string::npos);
  EXPECT_EQ(doc.undo_lock, 0);
}

TEST(Glf2Print, EachLanguagesPrintFaceIsAnInstalledFixedPitchFace) {
  testing_support::TempFolder temp;
  testing_gui::InProcessToolkit toolkit(temp.Path(), "glf2_print");
  ASSERT_TRUE(toolkit.Ok()) << toolkit.Error();
  for (gui::Language language : {gui::Language::kEnglish, gui::Language::kJapanese}) {
    gui::SetCurrentLanguage(language);
    wxFont face = glyph::GlfPrintFace(wxFontInfo(10));
    SCOPED_TRACE(face.GetFaceName().utf8_string());
    // A face that is not installed would be replaced by any face at all.
    EXPECT_TRUE(wxFontEnumerator::IsValidFacename(face.GetFaceName()));
    EXPECT_TRUE(face.IsFixedWidth());
  }
  gui::SetCurrentLanguage(gui::Language::kEnglish);
}

}  // namespace
