/*
 * Links small programs and checks the resulting executable: addresses, symbol values, instruction
 * bytes, program headers and error texts. A test loads a script, adds assembler sources or object
 * and archive files, then calls Link, which picks archive members, runs the linker, writes the
 * image and parses it back with the ELF reader. The inputs gather in one request shared by the
 * helpers, and the image, symbols and linker stay in the fixture for the checks. The last test
 * needs no link and looks at the script parser alone.
 */
#include "toolchain/linker.h"

#include <gtest/gtest.h>

#include "formats/elf32_reader.h"
#include "formats/elf32_writer.h"
#include "testing/temp_folder.h"
#include "toolchain/link_inputs.h"

using namespace toolchain;

namespace {

std::span<const uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// GoogleTest builds a new fixture for each TEST_F, so tests share no inputs or errors. Within a
// test the inputs pile up in request_ and members_, and Symbol, elf_ and image_ describe a link
// once Link has returned true.
class LinkFixture : public ::testing::Test {
 protected:
  void AddSource(const std::string& name, const std::string& text) {
    LinkUnit u;
    u.unit = std::make_unique<AssemblyUnit>();
    u.source_name = name;
    ASSERT_TRUE(ParseStandinUnit(text, name, name + ".o", *u.unit, diags_)) << diags_.Messages()[0];
    request_.units.push_back(std::move(u));
  }
  // The bytes go to a real file first, because ReadLinkInput takes a path. It gets members_ as
  // well as the units, so archive members can wait there until Link picks the needed ones.
  void AddFile(const std::string& name, const std::string& bytes) {
    std::vector<LinkUnit> members;
    ASSERT_NE(
        ReadLinkInput(dir_.Write(name, bytes), request_.units, members_, request_.script, diags_),
        InputKind::kFailed)
        << diags_.Messages()[0];
  }
  void Script(const std::string& text) {
    ASSERT_TRUE(ParseLinkerScript(text, "test.ld", request_.script, diags_))
        << diags_.Messages()[0];
  }
  // Links; true when the link succeeded.
  bool Link() {
    // Must come before the Linker is built from the request, so that the members the units need
    // are among its inputs.
    ResolveArchiveMembers(request_.units, members_);
    linker_ = std::make_unique<Linker>(request_);
    if (!linker_->Run(diags_)) return false;
    // Writing can report errors too, so diags_ is looked at again even though Run succeeded.
    image_ = linker_->WriteExecutable(diags_);
    if (diags_.HasErrors()) return false;
    EXPECT_TRUE(elf_.Parse(AsBytes(image_))) << elf_.Error();
    EXPECT_TRUE(elf_.ReadSymbols(symbols_));
    return true;
  }
  std::optional<uint32_t> Symbol(const std::string& name) {
    for (const auto& s : symbols_)
      if (s.name == name) return s.symbol.value;
    return std::nullopt;
  }
  std::string FirstError() const { return diags_.Messages().empty() ? "" : diags_.Messages()[0]; }

  testing_support::TempFolder dir_;
  Diagnostics diags_;
  LinkRequest request_;
  std::vector<LinkUnit> members_;
  std::unique_ptr<Linker> linker_;
  std::string image_;
  formats::Elf32Reader elf_;
  std::vector<formats::Elf32SymbolEntry> symbols_;
};

// RAM covers 0x100 up to 0x7F00, the 256-byte option block sits between there and 0x8000, and ROM
// starts at 0x8000, so the three do not overlap. PROVIDE(start) counts only when no input defines
// start.
const char kScript[] = R"(
/* Script features the suite's scripts use. */
MEMORY
{
  RAM (rw)  : ORIGIN = 0x100, LENGTH = 0x7E00
  ROM (rx)  : ORIGIN = 0x8000, LENGTH = 32K
}
ENTRY(start)
SECTIONS
{
  .chip_info 0x7F00 : { KEEP(*(.user_option)) }
  .vectors : { KEEP(*(.vectors)) } > ROM
  .text : {
    *(.text .text.*)
    . = ALIGN(8);
    _etext = .;
  } > ROM
  .cg_rom ALIGN(0x100) : { *(.cg_rom) } > ROM
  .data : { _data = .; *(.data) _edata = .; } > RAM AT> ROM
  .bss (NOLOAD) : { *(.bss) } > RAM
  _data_load = LOADADDR(.data);
  _data_size = SIZEOF(.data);
  PROVIDE(_stack = ORIGIN(RAM) + LENGTH(RAM));
  PROVIDE(start = 0x1234);
  /DISCARD/ : { *(.discard) }
}
)";

TEST_F(LinkFixture, ScriptPlacesSectionsAndDefinesSymbols) {
  Script(kScript);
  AddSource("a.S",
            "  .section .vectors,\"ax\"\n  jmpf start\n"
            "  .text\n  .global start\nstart: mov r1, #value\n  ret\n"
            "  .data\nvalue: .2byte 7\n"
            "  .bss\nbuf: .zero 16\n"
            "  .section .discard,\"a\"\n  .4byte 1\n");
  ASSERT_TRUE(Link()) << FirstError();
  EXPECT_EQ(*Symbol("start"), 0x8004u);   // after the 4-byte vector, not the PROVIDE value
  // The jmpf takes 0x8000 to 0x8003, the mov 4 bytes and the ret 2, ending at 0x800A, which
  // ALIGN(8) rounds up to 0x8010. A 2-byte mov would end at 0x8008 and leave _etext there.
  EXPECT_EQ(*Symbol("_etext"), 0x8010u);  // MOV takes its 4-byte form: value is 0x100
  EXPECT_EQ(*Symbol("_data"), 0x100u);
  EXPECT_EQ(*Symbol("_edata"), 0x102u);
  EXPECT_EQ(*Symbol("_data_load"), 0x8010u);  // loaded after the code
  EXPECT_EQ(*Symbol("_data_size"), 2u);
  EXPECT_EQ(*Symbol("_stack"), 0x7F00u);
  EXPECT_EQ(elf_.Header().entry, 0x8004u);
  EXPECT_EQ(elf_.FindSection(".discard"), nullptr);
  const auto* bss = elf_.FindSection(".bss");
  ASSERT_NE(bss, nullptr);
  EXPECT_EQ(bss->header.type, formats::SHT_NOBITS);
  EXPECT_EQ(bss->header.addr, 0x102u);
  // Data runs at 0x100 and is loaded in ROM.
  bool found = false;
  for (const auto& ph : elf_.ProgramHeaders())
    if (ph.vaddr == 0x100) {
      found = true;
      EXPECT_EQ(ph.paddr, 0x8010u);
      EXPECT_EQ(ph.filesz, 2u);
    }
  EXPECT_TRUE(found);
  for (size_t i = 1; i < elf_.ProgramHeaders().size(); ++i)
    EXPECT_LE(elf_.ProgramHeaders()[i - 1].paddr, elf_.ProgramHeaders()[i].paddr);
}

TEST_F(LinkFixture, ForeignObjectsOptionBlockAndCharacterRom) {
  Script(kScript);
  AddSource("a.S",
            "  .text\n  .global start\nstart: mov r2, #__cg_rom_size\n"
            "  mov r3, #__cg_rom_address\n  ret\n");
  // A character-ROM object: data and an absolute size symbol, no relocations.
  formats::Elf32Writer crd(formats::ET_REL);
  uint32_t rom = crd.AddSection(".cg_rom", formats::SHT_PROGBITS, formats::SHF_ALLOC, 0,
                                std::string(0x40, 'G'), 2);
  // SHN_ABS keeps the size at 0x40 wherever the data lands, while the address symbol has value 0
  // within its section and becomes 0x8100.
  crd.AddSymbol("__cg_rom_size", 0x40, 0, formats::ElfStInfo(formats::STB_GLOBAL, 0),
                formats::SHN_ABS);
  crd.AddSymbol("__cg_rom_address", 0, 0x40, formats::ElfStInfo(formats::STB_GLOBAL, 1),
                static_cast<uint16_t>(rom));
  AddFile("Sample.crd", crd.Write());
  std::string block(256, '\0');
  block.replace(0xD0, 8, "TQ71F000");
  formats::Elf32Writer opt(formats::ET_REL);
  // Written with no flags, so the SHF_ALLOC checked further down must come from the link.
  opt.AddSection(".user_option", formats::SHT_PROGBITS, 0, 0, block);
  AddFile("Sample.opt", opt.Write());
  ASSERT_TRUE(Link()) << FirstError();
  // The few bytes of code end well before 0x8100, the next multiple of 0x100, where ALIGN(0x100)
  // puts the character ROM.
  EXPECT_EQ(*Symbol("__cg_rom_address"), 0x8100u);
  EXPECT_EQ(*Symbol("__cg_rom_size"), 0x40u);
  const auto* chip = elf_.FindSection(".chip_info");
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->header.addr, 0x7F00u);
  EXPECT_TRUE(chip->header.flags & formats::SHF_ALLOC);
  auto data = elf_.SectionData(*chip);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data()) + 0xD0), "TQ71F000");
  const auto* cg = elf_.FindSection(".cg_rom");
  ASSERT_NE(cg, nullptr);
  EXPECT_EQ(elf_.SectionData(*cg)[0], 'G');
}

TEST_F(LinkFixture, SizesSettleWhenValuesOutgrowTheShortForm) {
  // MOV's 2-byte form takes values up to 255; the distance it loads counts
  // its own size, so only the 4-byte form is consistent.
  Script(kScript);
  // With the 2-byte form the distance would be 2 + 254 = 256, over the limit of 255; with the
  // 4-byte form it is 4 + 254 = 258, which fits.
  AddSource("a.S",
            "  .text\n  .global start\nstart: mov r1, #(end - start)\n  .zero pad\nend: ret\n");
  // Defined in another unit, so the size of .zero pad in a.S is unknown until the two are linked.
  AddSource("b.S", "  .global pad\n  .set pad, 254\n");
  ASSERT_TRUE(Link()) << FirstError();
  EXPECT_EQ(*Symbol("end"), 0x8000u + 4 + 254);
  auto text = elf_.SectionData(*elf_.FindSection(".text"));
  ASSERT_GE(text.size(), 4u);
  EXPECT_EQ(text[0] | text[1] << 8, 0x3131);  // MOV t,#l with R1
  EXPECT_EQ(text[2] | text[3] << 8, 258);
  EXPECT_GT(linker_->Passes(), 1);
}

// The stub generator's output, as it writes it (comments already removed by
// the preprocessor but for the "//" ones, which the assembler drops).
const char kStubs[] =
    "\t.text\n\t.global INT_SHARED\n\t.type INT_SHARED,@function\nINT_SHARED:\n1:\n"
    "\ticallf  handler_a                       // in a.o\n"
    "\tjmpf    handler_b                       // in a.o\n"
    "2:\n"
    "        .section        .debug_frame,\"\",@progbits\n"
    "10:     .4byte  12f-11f                 // length\n"
    "11:     .4byte  0xffffffff              // CIE_id\n"
    "        .byte   0x1                     // version\n"
    "        .string \"\"                      // augmentation\n"
    "        .uleb128 0x1                    // code_aligment_factor (x1)\n"
    "        .sleb128 1                      // data_aligment_factor (x1)\n"
    "        .byte   0x14                    // return_address_register (R20)\n"
    "        .byte   0x12                    // DW_CFA_def_cfa_sf\n"
    "        .uleb128 0xf                    //  reg=15\n"
    "        .sleb128 -6                     //  offset=-6\n"
    "        .byte   0x94                    // DW_CFA_offset reg=20\n"
    "        .uleb128 0x0                    //  offset=0\n"
    "        .p2align 2\n"
    "12:\n"
    "        .4byte  22f-21f                 // length\n"
    "21:     .4byte  10b                     // CIE_pointer\n"
    "        .4byte  1b                      // initial_location\n"
    "        .4byte  2b-1b                   // address_range\n"
    "        .p2align 2\n"
    "22:\n"
    "\n"
    "\t.end\n";

TEST_F(LinkFixture, StubGeneratorOutputAssemblesWithItsFrameData) {
  Script(kScript);
  AddSource("a.S",
            "  .text\n  .global start, handler_a, handler_b\nstart: nop\n"
            "handler_a: ret\nhandler_b: iret\n");
  AddSource("_Vectora_.S", kStubs);
  ASSERT_TRUE(Link()) << FirstError();
  uint32_t stub = *Symbol("INT_SHARED");
  // The three 2-byte instructions of a.S fill 0x8000 to 0x8005.
  EXPECT_EQ(stub, 0x8006u);
  const auto* frame = elf_.FindSection(".debug_frame");
  ASSERT_NE(frame, nullptr);
  auto f = elf_.SectionData(*frame);
  // The CIE's fields take 4 + 4 + 10 = 18 bytes and .p2align 2 rounds them to 20; its length
  // leaves out its own 4 bytes and is 16. The FDE is 4 + 12 bytes and needs no padding.
  ASSERT_EQ(f.size(), 36u);  // a 20-byte CIE and a 16-byte FDE
  // Little-endian read. Widening to uint32_t before the shift keeps a top byte of 0x80 or more out
  // of the sign bit of int.
  auto u32 = [&](size_t at) {
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 |
           uint32_t(f[at + 3]) << 24;
  };
  EXPECT_EQ(u32(0), 16u);          // CIE length
  EXPECT_EQ(u32(4), 0xFFFFFFFFu);  // CIE id
  EXPECT_EQ(u32(20), 12u);         // FDE length
  EXPECT_EQ(u32(24), 0u);          // CIE pointer: the section offset
  EXPECT_EQ(u32(28), stub);        // initial location
  EXPECT_EQ(u32(32), 8u);          // icallf + jmpf
}

TEST_F(LinkFixture, OrphanSectionsFollowSectionsOfTheirKind) {
  // *(.text) does not match .text.extra, and nothing names .rodata, so both are left for the
  // linker to place.
  Script(
      "MEMORY { RAM : ORIGIN = 0x100, LENGTH = 0x1000\n ROM : ORIGIN = 0x8000, LENGTH = 0x1000 }\n"
      "SECTIONS { .text : { *(.text) } > ROM\n .data : { *(.data) } > RAM\n }\n");
  AddSource("a.S",
            "  .text\n  .global start\nstart: ret\n"
            "  .data\nd: .byte 1\n"
            "  .section .rodata\nmsg: .string \"hi\"\n"
            "  .section .text.extra,\"ax\"\nextra: nop\n");
  ASSERT_TRUE(Link()) << FirstError();
  // The ret takes 0x8000, extra 0x8002 and msg comes next at 0x8004, although .rodata stands
  // before .text.extra in the source.
  EXPECT_EQ(*Symbol("extra"), 0x8002u);  // code after code
  EXPECT_EQ(*Symbol("msg"), 0x8004u);    // read-only data after the code, in ROM
  EXPECT_EQ(*Symbol("d"), 0x100u);
}

TEST_F(LinkFixture, ErrorsOfTheLink) {
  // message holds just the beginning of the expected error, as the rfind test at position 0 below
  // accepts anything after it.
  struct {
    const char* a;
    const char* b;
    const char* message;
  } cases[] = {
      {"  .global x\nx: nop\n", "  .global x\nx: ret\n",
       "b.S:2: error: multiple definition of `x'"},
      {"start: callf missing\n", "", "a.S:1: error: undefined symbol `missing'"},
      {"start: br far\n  .zero 4000\nfar: nop\n", "", "a.S:1: error: value"},
  };
  for (const auto& c : cases) {
    // All cases run in one fixture object, so the last case's errors and units must go first;
    // otherwise FirstError would return the old message.
    diags_ = {};
    request_ = {};
    Script(kScript);
    AddSource("a.S", c.a);
    AddSource("b.S", c.b);
    EXPECT_FALSE(Link()) << c.message;
    EXPECT_EQ(FirstError().rfind(c.message, 0), 0u) << FirstError();
  }
}

TEST_F(LinkFixture, ArchiveMembersAreTakenWhenNeeded) {
  Script(kScript);
  AddSource("a.S", "  .text\n  .global start\nstart: callf helper\n  ret\n");
  // An archive of two stand-in-free objects: only the needed one is linked.
  auto member = [](const char* symbol) {
    formats::Elf32Writer w(formats::ET_REL);
    uint32_t t =
        w.AddSection(".text", formats::SHT_PROGBITS, formats::SHF_ALLOC | formats::SHF_EXECINSTR, 0,
                     std::string("\x03\x00", 2), 2);
    w.AddSymbol(symbol, 0, 2, formats::ElfStInfo(formats::STB_GLOBAL, formats::STT_FUNC),
                static_cast<uint16_t>(t));
    return w.Write();
  };
  std::string archive = "!<arch>\n";
  for (auto [name, symbol] : {std::pair{"helper.o/", "helper"}, {"unused.o/", "unused"}}) {
    std::string body = member(symbol);
    // 60 characters of header plus the zero byte that snprintf adds; the fields are 16 + 12 + 6 +
    // 6 + 8 + 10 = 58 and the closing mark 2. The zero byte is not copied to the archive.
    char header[61];
    std::snprintf(header, sizeof header, "%-16s%-12s%-6s%-6s%-8s%-10zu`\n", name, "0", "0", "0",
                  "644", body.size());
    archive += std::string(header, 60) + body;
    // Members start at even offsets; the padding byte is not counted in the size field.
    if (body.size() & 1) archive += '\n';
  }
  AddFile("libhelp.a", archive);
  ASSERT_TRUE(Link()) << FirstError();
  EXPECT_TRUE(Symbol("helper").has_value());
  EXPECT_FALSE(Symbol("unused").has_value());
  EXPECT_NE(linker_->MapText().find("libhelp.a(helper.o)"), std::string::npos);
}

}  // namespace

namespace {

TEST(LinkerScript, ErrorsNameTheScriptAndLine) {
  struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"SECTIONS {\n  .text : { *(.text) }\n  .x (WEIRD) : { }\n}\n",
       "s.ld:3: error: unknown section type WEIRD"},
      {"\nINPUT(crt0.o)\n", "s.ld:2: error: inputs named in a linker script are not supported"},
      {"MEMORY { ROM : ORIGIN = 0x8000 }\n", "s.ld:1: error: ',' expected"},
      {"SECTIONS { foo bar }\n", "s.ld:1: error: '=' expected after `foo'"},
      {"x = 1 +;\n", "s.ld:1: error: unexpected ';' in expression"},
  };
  for (const auto& c : cases) {
    Diagnostics diags;
    LinkerScript script;
    EXPECT_FALSE(ParseLinkerScript(c.text, "s.ld", script, diags)) << c.text;
    ASSERT_FALSE(diags.Messages().empty()) << c.text;
    EXPECT_EQ(diags.Messages()[0].rfind(c.message, 0), 0u) << diags.Messages()[0];
  }
  // What a GNU ld script of the suite may hold parses whole.
  Diagnostics diags;
  LinkerScript script;
  // org and l are short forms of ORIGIN and LENGTH, and the two regions need no separator between
  // them.
  ASSERT_TRUE(ParseLinkerScript(
      "OUTPUT_FORMAT(\"elf32-little\")\nOUTPUT_ARCH(qentra)\nENTRY(_start)\n"
      "MEMORY { ROM (rx) : ORIGIN = 0x8000, LENGTH = 64K RAM (rw) : org = 0x100, l = 0x7E00 }\n"
      "SECTIONS {\n"
      "  .text 0x8000 : ALIGN(2) { KEEP(*(.vectors)) EXCLUDE_FILE(*skip.o) *(.text) "
      "*(SORT(.text.*)) } > ROM = 0\n"
      "  .data : AT(LOADADDR(.text) + SIZEOF(.text)) { *(.data) }\n"
      "  __end = .; PROVIDE_HIDDEN(__x = 1); . = ALIGN(4); x += 2;\n"
      "  ASSERT(__end < 0x10000, \"too big\")\n"
      "}\n",
      "s.ld", script, diags))
      << diags.Messages()[0];
  EXPECT_EQ(script.entry, "_start");
  ASSERT_EQ(script.memory.size(), 2u);
  EXPECT_EQ(script.memory[1].name, "RAM");
  ASSERT_GE(script.items.size(), 2u);
  EXPECT_TRUE(script.items[0].is_section);
  EXPECT_EQ(script.items[0].section.region, "ROM");
  // KEEP(*(.vectors)), *(.text) with its exclusion, and *(SORT(.text.*)) make three entries;
  // EXCLUDE_FILE belongs to the pattern after it and is no entry of its own.
  EXPECT_EQ(script.items[0].section.body.size(), 3u);
  EXPECT_TRUE(script.items[0].section.body[0].input.keep);
  EXPECT_EQ(script.items[0].section.body[1].input.exclude_files,
            std::vector<std::string>{"*skip.o"});
}

}  // namespace
