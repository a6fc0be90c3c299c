// The entry tree's answers on the large generated program (the one the load
// benchmarks read), written out as text and compared by a digest with the
// answers the tree gave when it kept every attribute of every entry in
// memory: the entries, their links and attributes, the function list, and
// look-ups and values of globals and locals.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bench/large_program.h"
#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/pd_exp.h"
#include "debugger/program/dwarf/pd_var.h"

namespace {

uint64_t Fnv1a(const std::string& text) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001B3ull;
  return hash;
}

void AppendEntry(std::string& out, const PdTag& t) {
  char line[160];
  std::snprintf(line, sizeof line, "%X %X %d %X %X %X %X %X %X %X %X %X %X %X %X|", t.dPos, t.Tag(),
                t.nTagType, t.UnitOffset(), t.UnitBase(), t.dwParent, t.FirstChild(),
                t.dwPrevSibling, t.dwNextSibling, t.TracePos(), t.AbbrevPos(), t.Children(),
                t.dwTypeLink, t.bLocal, t.dwByteSize);
  out += line;
  for (const auto& [slot, a] : t.Attrs()) {
    std::snprintf(line, sizeof line, " %X:%X,%X,%X,%X,%X,%d%d%d%d%d%d%d%d%d%d%d", slot,
                  a.dwValuePos, a.dwSpecPos, a.dwForm, a.dwValue, a.dwBlockLength, a.bAddress,
                  a.bBlock, a.bConstant, a.bFlag, a.bLinePtr, a.bLocListPtr, a.bMacPtr,
                  a.bRangeListPtr, a.bReference, a.bString, a.bUnknownForm);
    out += line;
  }
  out += '\n';
}

// Everything the tree answers, in a fixed order.
std::string Answers(CPdVar& var) {
  std::string out;
  size_t entries = 0;
  var.EnumTag(
      [&](const PdEnumFrame& f, bool entering) {
        if (!entering) return kEnumNext;
        const PdTag* t = var.GetTag(f.dPos);
        if (!t) {
          out += "missing\n";
          return kEnumNext;
        }
        ++entries;
        AppendEntry(out, *t);
        // The name and the code range as the value readers see them.
        out += var.GetString(t->Attr(DW_AT_name));
        out += std::to_string(t->Attr(DW_AT_low_pc).dwValue) + "-" +
               std::to_string(t->Attr(DW_AT_high_pc).dwValue) + " " +
               std::to_string(var.GetBlock(t->Attr(DW_AT_location)).size()) + "\n";
        return kEnumDescend;
      },
      0, false);
  out += "entries " + std::to_string(entries) + "\n";

  std::vector<std::string> names;
  std::vector<uint32_t> addresses;
  var.ListFunctions(names, addresses);
  for (size_t i = 0; i < names.size(); ++i)
    out += names[i] + "@" + std::to_string(addresses[i]) + "\n";

  const bool listed = var.EnumVar("%", [&](const std::string& child) {
    out += "global " + child + "\n";
    return 1;
  });
  out += "globals " + std::to_string(listed) + "\n";
  for (uint32_t f = 0; f < bench_support::kLargeFunctions; f += 37) {
    const std::string global =
        "module" + std::to_string(f / 100) + ".c:global_" + std::to_string(f);
    std::string id, text, name;
    uint32_t address = 0, size = 0;
    out += global + " " + std::to_string(var.GetIdFromFullName(global, id)) + " " + id;
    out += " " + std::to_string(var.VarValue(id, f % 2 != 0, text, 0, nullptr)) + " " + text;
    out += " " + std::to_string(var.GetVarAddress(id, name, address, size)) + " " + name + " " +
           std::to_string(address) + " " + std::to_string(size) + " " +
           var.GetVarName(id, false, true) + "\n";
    // A local and a parameter from inside the function.
    const uint32_t pc =
        0x8000 + f * (bench_support::kLargeCodeSize / bench_support::kLargeFunctions & ~1u) + 4;
    for (const char* local : {"total", "limit"}) {
      id.clear();
      text.clear();
      out += std::string(local) + " " + std::to_string(var.GetIdFromVarName(pc, local, id)) + " " +
             id + " " + var.GetVarName(id, true, true);
      var.m_dwScopePc = pc;
      out += " " + std::to_string(var.VarValue(id, false, text, 0, nullptr)) + " " + text + "\n";
    }
  }
  return out;
}

TEST(EntryTreeAnswersTest, TheLargeProgramAnswersAsWhenEveryAttributeWasKept) {
  const std::vector<uint8_t> image = bench_support::LargeProgram(true, 6);
  CPdVar var;
  std::string error;
  ASSERT_TRUE(var.Load(image.data(), static_cast<uint32_t>(image.size()), &error)) << error;
  const std::string answers = Answers(var);
  EXPECT_EQ(var.TagCount(), 24080u);
  EXPECT_NE(answers.find("entries 24080\n"), std::string::npos);
  EXPECT_NE(answers.find("module39.c:global_3996 1 "), std::string::npos);
  EXPECT_NE(answers.find("function_3999@"), std::string::npos);
  EXPECT_EQ(answers.size(), 5530084u);
  EXPECT_EQ(Fnv1a(answers), 740059382628543716ull);
  // A second load of the same image answers the same.
  ASSERT_TRUE(var.Load(image.data(), static_cast<uint32_t>(image.size()), &error)) << error;
  EXPECT_EQ(Answers(var), answers);
}

}  // namespace
