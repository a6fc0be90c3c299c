// The program object CPrgData as the application object holds it: its
// command words behind IProgramData, its symbols and source lines as the
// command families ask for them (IProgramLines), and the application's side
// of what the program load reaches (IProgramHost).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "debugger/session/program_data.h"
#include "debugger/families/family_context.h"
#include "debugger/program/prg_data.h"

class CZemApp;

// Calls run both ways through this one object: the application and the command families come in
// through IProgramData and IProgramLines, and the program object calls back out through
// IProgramHost. Most methods only forward; those defined in the .cpp file convert values or reach
// other objects.
class CPrgDataAdapter : public IProgramData, public IProgramHost, public IProgramLines {
 public:
  // The settings are taken by value because the source folders and the net-copy flag are replaced
  // from the INI settings, when there are any, before the program object sees them.
  CPrgDataAdapter(CZemApp& app, CIo* io, const ChipTables* chips, CProfile* defaultProfile,
                  ProgramSettings settings);

  // The reference is valid only as long as this adapter lives.
  CPrgData& Program() { return *m_pPrgData; }

  // IProgramInfo
  bool IsLoaded() override { return m_pPrgData->IsLoaded(); }
  bool FindSymbol(const std::string& name, uint32_t& value) override {
    return m_pPrgData->FindSymbol(name, value);
  }
  std::vector<std::string> SourceFiles() override { return m_pPrgData->SourceFiles(); }
  // The file index is already unsigned here, so there is no negative test as in the IProgramLines
  // methods below.
  bool LineAddress(size_t file, uint32_t line, uint32_t& address) override {
    return m_pPrgData->LineAddress(file, line, address);
  }
  std::string PathText() override { return m_pPrgData->PathText(); }
  std::string FileText() override { return m_pPrgData->FileText(); }
  // IProgramData
  int Execute(CDialogCommand& command) override { return m_pPrgData->Command(command); }
  void Notify(int code, intptr_t lParam) override { m_pPrgData->OnNotify(code, lParam); }
  // The debugging information follows the frame the target stopped in.
  void NotifyProviders(int code, intptr_t lParam) override;
  // A build cursor of -1 means that no code-list work is left.
  bool CodeListComplete() override { return m_pPrgData->BuildCursor() == -1; }
  int BuildCodeListStep() override { return m_pPrgData->OnIdle() ? 1 : 0; }
  bool IsInstructionStart(uint32_t address) override {
    return m_pPrgData->IsInstructionStart(address);
  }
  bool GetStatementRange(uint32_t pc, uint32_t& low, uint32_t& high) override;
  bool IsInSourceFile(uint32_t address) override;
  bool UploadFlag() override { return m_pPrgData->UploadFlag(); }

  // IProgramLines
  bool CodeSymbolAt(uint32_t address, std::string& name) override {
    return m_pPrgData->CodeSymbolAt(address, name);
  }
  bool SourceLineOf(uint32_t address, int& file, uint32_t& line) override;
  // The file number is signed and negative means no file. It must be tested before the cast to
  // size_t, where -1 would become a huge index. The && keeps the program object from being asked
  // at all, and address then stays as it was.
  bool LineFirstAddress(int file, uint32_t line, uint32_t& address) override {
    return file >= 0 && m_pPrgData->LineFirstAddress(static_cast<size_t>(file), line, address);
  }
  // A negative file number gives an empty name.
  std::string SourceFileName(int file) override {
    return file < 0 ? std::string() : m_pPrgData->GetSourceFileName(static_cast<size_t>(file));
  }
  // The result is passed on unchanged, so a negative number can go straight into the methods here
  // that take a signed file: they treat it as no file.
  int FindSourceFile(const std::string& name) override { return m_pPrgData->FindSourceFile(name); }
  bool FindCodeSymbolInFile(const std::string& name, int file, uint32_t& address) override {
    return file >= 0 &&
           m_pPrgData->FindCodeSymbolInFile(name, static_cast<size_t>(file), address);
  }

  // IProgramHost
  void Broadcast(NotifyCode event, intptr_t lParam) override;
  void AddRecentFile(const std::string& path) override;
  void QueueAfterLoad() override;
  void WaitUntilStopped() override;
  void ResetTarget() override;
  void SetExternalCommand(const std::string& text) override;
  bool HasWindowKind(const std::string& kind) override;
  void ExecuteCommand(const std::string& text) override;
  void MessageBox(const std::string& text) override;

 private:
  // Held by reference, so the application must outlive the adapter.
  CZemApp& m_app;
  // Not owned, and may be null: ResetTarget then does nothing.
  CIo* m_pIo;
  std::unique_ptr<CPrgData> m_pPrgData;
};
