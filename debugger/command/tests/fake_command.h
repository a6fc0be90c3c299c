// A parsed command line for the CAssemble tests: tokens, the few matcher
// patterns the family uses (literals, the only-while-stopped guard, "%P",
// "%v", "%w"), the recorded error, and the fake evaluator's conversions.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "debugger/command/assemble.h"
#include "debugger/core/isa/line_assembler.h"
#include "debugger/core/isa/tests/isa_fakes.h"

namespace isa_test {

// Lets CAssemble run without the real command parser. Match and MatchRange share MatchOutputs, and
// a test reads what happened from error and furthest afterwards.
class FakeCommand : public isa::IAssembleCommand {
 public:
  // The target is kept by reference and also handed to the evaluator, so it must outlive this
  // object.
  FakeCommand(FakeTarget& target, const std::string& line, bool stopped = true)
      : target_(target), evaluator_(target), tokens_(isa::SplitInstructionText(line)),
        stopped_(stopped) {}

  int error = 0;
  std::string error_word, error_parameter;
  // The highest token index that a match has reached. It does not go down, so it sums up all the
  // patterns tried on this line.
  size_t furthest = 0;

  size_t TokenCount() const override { return tokens_.size(); }
  const std::string& Token(size_t index) const override { return tokens_[index]; }
  bool ConvertOperand(char conversion, std::string_view text, uint32_t& value) override {
    return evaluator_.ConvertOperand(conversion, text, value);
  }
  void SetError(int code, const std::string& word, const std::string& parameter) override {
    error = code;
    error_word = word;
    error_parameter = parameter;
  }

  int Match(size_t start, const char* pattern, uint32_t* value) override {
    uint32_t unused = 0;
    // The second output goes to a local, so that the shared code has two valid places even though
    // the caller passes one.
    return MatchOutputs(start, pattern, value, &unused);
  }
  int MatchRange(size_t start, const char* pattern, uint32_t& low, uint32_t& high) override {
    return MatchOutputs(start, pattern, &low, &high);
  }

 private:
  // Walks the pattern with a token index and a position inside that token. It returns 0 on
  // failure, -1 when the line is used up, or else the index of the first token left over. For the
  // tokens A, 8000, NOP the pattern "A %P" returns 2. There are two output places and "%w" fills
  // both.
  int MatchOutputs(size_t start, const char* pattern, uint32_t* out0, uint32_t* out1) {
    uint32_t* outs[2] = {out0, out1};
    size_t next_out = 0, tok = start, pos = 0;
    // Each way out passes through here, so furthest is also raised when the match succeeds.
    auto stop = [&](int result) {
      furthest = std::max(furthest, tok);
      return result;
    };
    for (const char* p = pattern; *p != '\0';) {
      // Keeps the token access below in range, and fails a pattern that wants more than the line
      // has.
      if (tok >= tokens_.size()) return stop(0);
      const std::string& t = tokens_[tok];
      if (*p == ' ') {
        // A blank in the pattern asks for the end of the token, so "A" does not match a token AB.
        if (pos != t.size()) return stop(0);
        ++tok, pos = 0, ++p;
      } else if (*p == '+' && start == 0) {
        if (pos != t.size()) return stop(0);
        if (!stopped_) {
          // The guard's code is set only if no earlier match got past token 0; otherwise that
          // match describes the mistake better.
          if (furthest == 0) SetError(21055, "", "");
          return stop(0);
        }
        ++p;
      } else if (p[0] == '%' && p[1] == 'P') {
        size_t begin = pos;
        uint32_t v = 0;
        while (pos < t.size() && std::isxdigit(static_cast<unsigned char>(t[pos]))) ++pos;
        if (pos == begin || !ParseNumber(std::string_view(t).substr(begin, pos - begin), v)) {
          return stop(0);
        }
        *outs[next_out++] = v;
        p += 2;
      } else if (p[0] == '%' && p[1] == 'v') {
        uint32_t v = 0;
        if (!ConvertOperand('v', std::string_view(t).substr(pos), v)) return stop(0);
        *outs[next_out++] = v;
        ++tok, pos = 0, p += 2;
        // "%v" has already moved on to the next token, so the pattern's blank is skipped here; the
        // blank branch would find position 0 and fail.
        if (*p == ' ') ++p;
      } else if (p[0] == '%' && p[1] == 'w') {
        uint32_t lo = 0, hi = 0;
        if (tok + 1 >= tokens_.size() || !ParseNumber(std::string_view(t).substr(pos), lo) ||
            !ParseNumber(tokens_[tok + 1], hi)) {
          return stop(0);
        }
        // The ends may come in either order: 8010 8000 gives low 8000 and high 8010. An odd end,
        // or a range that touches anything but code, is refused next.
        if (lo > hi) std::swap(lo, hi);
        if (((lo | hi) & 1) != 0 ||
            (target_.ClassifyAddressRange(lo, hi) & ~isa::kCodeKindBits) != 0) {
          return stop(0);
        }
        *outs[next_out++] = lo;
        *outs[next_out++] = hi;
        tok += 2, pos = 0, p += 2;
      } else {
        // The typed letter is raised to a capital before the comparison, so literals in patterns
        // must be written in capitals.
        if (pos >= t.size() || std::toupper(static_cast<unsigned char>(t[pos])) != *p) return stop(0);
        ++pos, ++p;
      }
    }
    // A token read only in part is not counted, so its own index is returned; at token 0 that is
    // 0, which means failure.
    if (tok < tokens_.size() && pos == tokens_[tok].size()) ++tok;
    return stop(tok == tokens_.size() ? -1 : static_cast<int>(tok));
  }

  FakeTarget& target_;
  FakeEvaluator evaluator_;
  std::vector<std::string> tokens_;
  bool stopped_;
};

class FakeHost : public isa::IAssembleHost {
 public:
  std::vector<std::string> prompts;
  std::string console;
  std::vector<std::pair<isa::AssembleEvent, uint32_t>> events;
  // The default of -1 is never reached, because polls counts up from 0. A value of 2 reports the
  // key at the third poll.
  int abort_at_poll = -1;  // the poll (counted from 0) that reports a key
  int polls = 0;

  void SetCommandLineText(const std::string& text) override { prompts.push_back(text); }
  void PrintConsole(const std::string& text) override { console += text; }
  bool CheckAbortKey() override { return polls++ == abort_at_poll; }
  void Broadcast(isa::AssembleEvent event, uint32_t address) override {
    events.emplace_back(event, address);
  }
};

}  // namespace isa_test
