// Character-ROM documents, colour files, bitmaps and default images on
// arbitrary bytes: reading never leaves the image or its buffers.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "glyph/chipdb/zcd_script.h"
#include "glyph/doc/colour_file.h"
#include "glyph/doc/crd_file.h"
#include "glyph/doc/default_image.h"

namespace {

constexpr char kScript[] =
    "BEGIN_CHIP\n"
    "ID_STRING ML71A\n"
    "FONTS_RANGE 10-FF\n"
    "FILE_FORMAT HEX32 0,0 3FF,16\n"
    "PIXEL_BITS 2\n"
    "PIXEL_BITS 4\n"
    "CONVERT 1/1/1/1/0 0 1 2 6 7 8 12 16 17 18 19 20 21 22\n"
    "FONT 0 A 0/0/7/7\n"
    "FONT 1 B 0/0/7/7\n"
    "FONT_CONFIG_END\n"
    "DECLARE TQ71A\n"
    "END\n";

}  // namespace

// Thousands of runs a second free the documents' texts and saved forms:
// with the default quarantine of freed memory a run settled near 450 MB;
// a smaller one keeps it modest (ASAN_OPTIONS still wins).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static chipdb::CChipDatabase* db = [] {
    auto* made = new chipdb::CChipDatabase;
    chipdb::LoadZcdText(*made, kScript, "fuzz.zcd", chipdb::ZcdOptions{});
    if (made->chips.empty()) std::abort();
    return made;
  }();
  // The context lives on, so a chip's default image is read once, not per
  // input; the one flag a document sets is cleared for each input.
  static glyph::GlfAppContext app;
  app.db = db;
  app.fixed_font_touched = false;
  // Each input's document is a new one copied over the last: its megabyte
  // image keeps its storage, where a document made per input spent most of
  // the run allocating and faulting in that megabyte.
  static const glyph::CGlfDoc fresh(app);
  static glyph::CGlfDoc doc(app);
  doc = fresh;
  glyph::CrdViewState view;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] & 3) {
    case 0:
      if (glyph::LoadCrd(doc, view, bytes)) {
        if (!doc.chip || doc.image.size() != glyph::kImageBytes) std::abort();
        glyph::SaveCrd(doc, view, "f.crd", nullptr, data[0] & 4);
      }
      break;
    case 1:
      doc.SetupForChip(db->chips[0].get(), true);
      glyph::ReadColourFile(doc, bytes);
      break;
    case 2:
      doc.SetupForChip(db->chips[0].get(), true);
      glyph::TakeBitmapColours(doc, 3 + (data[0] >> 2 & 1), bytes);
      break;
    default:
      glyph::ReadDefaultImageText(bytes, doc.image);
      break;
  }
  if (doc.image.size() != glyph::kImageBytes) std::abort();
  return 0;
}
