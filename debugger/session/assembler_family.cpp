/*
 * Joins the line assembler to the debugger. Each command is wrapped in a short-lived adapter
 * through which the assembler reads tokens and reports errors, while its calls for memory,
 * console, broadcasts and symbols come back to the family object itself. That object keeps only
 * references to the target I/O and the host, so both must outlive it.
 */
#include "debugger/session/assembler_family.h"

#include <vector>

#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/notify_codes.h"
#include "debugger/program/elf_symbols.h"
#include "debugger/target/cio.h"
#include "debugger/target/io_code_map.h"
#include "debugger/target/io_host.h"

namespace {

// The parsed command line as the line assembler reads it.
class DialogAssembleCommand : public isa::IAssembleCommand {
 public:
  explicit DialogAssembleCommand(CDialogCommand& command) : m_command(command) {}

  size_t TokenCount() const override { return m_command.m_astrTokens.size(); }
  const std::string& Token(size_t index) const override { return m_command.m_astrTokens[index]; }
  // A null value selects the overload for patterns that store nothing.
  int Match(size_t start, const char* pattern, uint32_t* value) override {
    const int token = static_cast<int>(start);
    return value != nullptr ? m_command.Match(token, pattern, value) : m_command.Match(token, pattern);
  }
  // The bounds are assigned after a failed match too, so the result must be checked before they
  // are used.
  int MatchRange(size_t start, const char* pattern, uint32_t& low, uint32_t& high) override {
    AddressRange range;
    const int r = m_command.Match(static_cast<int>(start), pattern, &range);
    low = range.start;
    high = range.end;
    return r;
  }
  void SetError(int code, const std::string& commandWord, const std::string& parameter) override {
    m_command.m_nErrorCode = code;
    // A line that starts with its address is reported as the A command.
    if (!commandWord.empty()) m_command.m_strCommandWord = commandWord;
    m_command.m_strErrorParam = parameter;
  }
  // Conversion 'x' builds the pattern "%x". The scratch command keeps the real line's tokens and
  // error fields untouched, and only a match result of -1 counts as converted.
  bool ConvertOperand(char conversion, std::string_view text, uint32_t& value) override {
    // One operand as a line of one token, through the command conversions.
    CDialogCommand operand("", 0);
    operand.m_astrTokens = {std::string(text)};
    const char pattern[] = {'%', conversion, '\0'};
    return operand.Match(0, pattern, &value) == -1;
  }

 private:
  CDialogCommand& m_command;
};

}  // namespace

// The assembler is given this object in three interface roles; being the last member, it is built
// after both references are bound.
CAssemblerFamily::CAssemblerFamily(CIo& io, IoHost& host)
    : m_io(io), m_host(host), m_assemble(*this, *this, this) {}

int CAssemblerFamily::OnCommand(CDialogCommand& command) {
  DialogAssembleCommand line(command);
  return m_assemble.Execute(line);
}

uint32_t CAssemblerFamily::ReadValue(uint32_t address, uint32_t size) {
  return m_io.ReadValue(address, static_cast<int>(size));
}

uint32_t CAssemblerFamily::ClassifyAddressRange(uint32_t low, uint32_t high) {
  return m_io.ClassifyAddressRange(low, high);
}

uint32_t CAssemblerFamily::ReadOptionPos() { return CIoCodeMap(m_io).ReadOptionPos(); }

// The copy supplies the writable buffer AccessMemory is handed, as the caller's bytes are const.
bool CAssemblerFamily::WriteMemory(uint32_t address, const uint8_t* data, size_t length) {
  std::vector<uint8_t> bytes(data, data + length);
  return m_io.AccessMemory(CIo::kOpSet, bytes.data(), address, static_cast<int>(length)) != 0;
}

// Every negative result becomes the one marker 0xFFFFFFFF; a plain cast would turn -2 into
// 0xFFFFFFFE.
uint32_t CAssemblerFamily::GetPC() {
  const int32_t pc = m_io.GetPC();
  return pc < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(pc);
}

void CAssemblerFamily::SetCommandLineText(const std::string& text) { ::SetCommandLineText(text); }

// The "%s" keeps percent signs in the text from being read as conversions, and the leading ::
// reaches the global function instead of recursing.
void CAssemblerFamily::PrintConsole(const std::string& text) { ::PrintConsole("%s", text.c_str()); }

bool CAssemblerFamily::CheckAbortKey() { return ::CheckAbortKey() != 0; }

// Only the go-to event carries its address; both memory events send 0.
void CAssemblerFamily::Broadcast(isa::AssembleEvent event, uint32_t address) {
  switch (event) {
    case isa::AssembleEvent::kMemoryChanged: m_host.Broadcast(ZN_MEMORY_CHANGED, 0); return;
    case isa::AssembleEvent::kMemoryReloaded: m_host.Broadcast(ZN_MEMORY_RELOADED, 0); return;
    case isa::AssembleEvent::kGotoCode: m_host.Broadcast(ZN_GOTO_CODE, address); return;
  }
}

bool CAssemblerFamily::FindSymbolName(uint32_t value, uint32_t kinds, std::string& name) {
  // The listings' names, as the code rows find them.
  return ElfSymbolNames().FindSymbolName(value, kinds, name);
}
