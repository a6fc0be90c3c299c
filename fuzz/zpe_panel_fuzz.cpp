// Panel files and connection lists on arbitrary bytes: reading never leaves
// the document's tables, and a file that reads writes out again the same.
// Besides raw bytes, the input patches and cuts a valid panel file, so the
// short run reaches past the file's header.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "panel/doc/panel_doc.h"
#include "panel/doc/tests/doc_fixture.h"

namespace {

void CheckRoundTrip(segmo::CSegmoDoc& doc, std::string_view bytes) {
  if (doc.ReadPanelFile(bytes) != segmo::CSegmoDoc::ReadResult::kPanel) return;
  const std::string written = doc.WritePanelFile();
  segmo::CSegmoDoc again(doc.Database());
  if (again.ReadPanelFile(written) != segmo::CSegmoDoc::ReadResult::kPanel) std::abort();
  if (again.WritePanelFile() != written) std::abort();
  doc.ExportConnectionsCsv();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const paneldb::CPanelDatabase* db = new paneldb::CPanelDatabase(segmo_test::TestDatabase());
  static const std::string valid = [] {
    segmo::CSegmoDoc doc(*db);
    if (!doc.NewPanelLayout(db->FindChip("VFD4X7"))) std::abort();
    doc.AssignElement(0, 0, 1, 1);
    return doc.WritePanelFile();
  }();
  segmo::CSegmoDoc doc(*db);
  const std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  switch (data[0] % 3) {
    case 0:
      CheckRoundTrip(doc, rest);
      break;
    case 1: {
      // The valid file cut at an offset, then patched from there on.
      std::string file = valid.substr(0, (size_t{data[1]} << 8 | data[2]) % (valid.size() + 1));
      const size_t at = file.empty() ? 0 : (size_t{data[2]} * 131) % file.size();
      for (size_t i = 0; i < rest.size() && at + i < file.size(); ++i) file[at + i] ^= rest[i];
      CheckRoundTrip(doc, file);
      break;
    }
    default:
      if (doc.NewPanelLayout(db->FindChip(data[1] & 1 ? "VFD4X7" : "LCDONE"))) {
        doc.ImportConnectionsCsv(rest);
        doc.ExportConnectionsCsv();
      }
      break;
  }
  return 0;
}
