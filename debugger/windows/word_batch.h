// The word-space window's command words: list, write, fill, compare and
// test ranges of the adapter's 16-bit word space, wait, and run a test
// batch file (RUN) in whose lines the short words (D, E, F, C, T, WAIT)
// belong to the window. The words are #READ/#D, #WRITE/#E, #FILL/#F,
// #COMPARE/#C, #TEST/#T and #WAIT, and RUN; the plain forms are the
// window's while a batch RUN started runs. Free of any GUI: the batch
// runner and the window that follows a listing come through small
// interfaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CDialogCommand;
class CIo;

namespace dbgwin {

// What the words need of the application's batch runner
// (debugger/app/word_batch_runner.h puts it over CBatch).
class IWordBatchRunner {
 public:
  virtual ~IWordBatchRunner() = default;
  virtual bool BatchRunning() = 0;
  // Starts `file` in place of the current level, with the command's tokens
  // from index 2 on as its arguments; false when it cannot start.
  virtual bool StartBatch(const std::string& file, const std::vector<std::string>& tokens) = 0;
  virtual void EndAllBatches() = 0;
  // The running batch file's next line waits `ms` milliseconds.
  virtual void WaitTimed(uint32_t ms) = 0;
  // The running batch file waits for a key press (sets the key-wait flag).
  virtual void WaitForKey() = 0;
};

// The window a one-operand listing moves to that word.
class IWordFollower {
 public:
  virtual ~IWordFollower() = default;
  virtual void FollowWord(uint16_t bank, uint16_t address) = 0;
};

// A range of one bank, ends within 0-0xFFFF and start <= end.
struct WordRange {
  uint16_t bank = 0;
  uint16_t start = 0;
  uint16_t end = 0;
  uint32_t Count() const { return uint32_t{end} - start + 1; }
};

class CWordBatch {
 public:
  static constexpr uint32_t kBankWords = 0x10000;
  // The words a listing without an end shows.
  static constexpr uint16_t kDefaultSpan = 0x3F;
  // Banks below this are read from function bank + kReadFunctionOffset.
  static constexpr uint16_t kLowBanks = 0x10;
  static constexpr int kReadFunctionOffset = 0x60;
  // The longest #WAIT: its tenths of a second still fit 32-bit milliseconds.
  static constexpr uint32_t kMaxWaitTenths = 0xFFFFFFFFu / 100;

  CWordBatch(CIo& io, IWordBatchRunner& batch, IWordFollower* follower = nullptr);

  // The window's command hook: 1 when a word took the line, else 0 (the
  // line goes on to the other commands, or is reported under its '#' word).
  int OnCommand(CDialogCommand& command);
  // The view's idle step: the short words end with the batch RUN started.
  void OnIdle();

  // The operand forms: 0 none, 1 one start, 2 start and end or length,
  // -1 anything else. Only tokens 1 and 2 are looked at.
  int ParseWordRange(const CDialogCommand& command, WordRange& range) const;
  // The interface function a listing or compare reads bank `bank` from.
  static int ReadFunction(uint16_t bank);

  bool RunFlag() const { return m_bRun; }
  uint16_t LastBank() const { return m_nLastBank; }
  uint16_t NextAddress() const { return m_nNextAddress; }
  // The words last read or written.
  const std::vector<uint16_t>& WordSpaceBuffer() const { return m_buffer; }

 private:
  int RunBatch(CDialogCommand& command);
  int WordRead(CDialogCommand& command);
  int WordWrite(CDialogCommand& command);
  int WordFill(CDialogCommand& command);
  int WordCompare(CDialogCommand& command, bool testMode);
  int WordWait(CDialogCommand& command);
  // A refused line reaches no other command under its plain word.
  static void MarkWordSpaceWord(CDialogCommand& command);
  // A range and a pattern from token 3 on, for fill, compare and test;
  // taken, they become where the next word without operands goes on.
  bool TakeRangeAndPattern(CDialogCommand& command, WordRange& range,
                           std::vector<uint16_t>& pattern);
  void ReadWords(const WordRange& range);
  void WriteWords(uint16_t bank, uint16_t start, uint32_t count);

  CIo& m_io;
  IWordBatchRunner& m_batch;
  IWordFollower* m_pFollower;
  bool m_bRun = false;
  uint16_t m_nLastBank = 0;
  uint16_t m_nNextAddress = 0;
  std::vector<uint16_t> m_buffer;
};

}  // namespace dbgwin
