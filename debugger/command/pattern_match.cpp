// CDialogCommand::Match: a family's pattern against the tokens, with
// abbreviations (lower-case letters are an optional tail), case-insensitive
// comparison, token boundaries, run-state guards and conversions.
#include <algorithm>

#include "debugger/command/command_environment.h"
#include "debugger/command/match_cursor.h"
#include "debugger/command/string_table.h"
#include "debugger/command/ui_services.h"
#include "platform/text.h"

namespace {

// The tokens ran out where the pattern still asks for a file: the standard
// dialog supplies it. Cancel leaves error 1, which is never reported.
bool AskForFile(MatchCursor& c, FileDialogKind kind) {
  CDialogCommand& cmd = c.command;
  IUiServices* ui = CommandEnv().ui;
  std::string path;
  if (ui == nullptr || !ui->ShowFileDialog(kind, cmd.m_strDefaultExt, cmd.m_strFilter, path)) {
    cmd.m_nErrorCode = 1;
    return false;
  }
  std::string* out = c.Output<std::string>();
  if (out == nullptr) return false;
  *out = std::move(path);
  return true;
}

}  // namespace

int CDialogCommand::MatchWith(int startToken, std::string_view pattern,
                              std::span<const MatchOutput> outputs) {
  MatchCursor c{*this, outputs, pattern};
  c.token = std::max(startToken, 0);
  const int count = TokenCount();
  auto finish = [&](int result) {
    m_nFurthestToken = std::max(m_nFurthestToken, c.token);
    return result;
  };

  while (c.token < count && c.pattern_pos < pattern.size() && pattern[c.pattern_pos] != '\0') {
    const char p = pattern[c.pattern_pos];
    const std::string& tok = c.Token();
    const bool used_up = c.char_pos >= tok.size();
    if (p == ' ') {
      if (!used_up) return finish(0);
      c.MoveToToken(c.token + 1);
      continue;
    }
    if ((p == '+' || p == '_') && startToken == 0) {
      if (!used_up) return finish(0);
      RunStateSnapshot state = ReadTargetRunState();
      if (p == '+' ? !state.Stopped() : !state.Running()) {
        // Only a guard that stopped every family at the first word speaks.
        if (m_nFurthestToken == 0) {
          m_nErrorCode = p == '+' ? kStrInvalidWhileRunning : kStrInvalidWhileStopped;
          m_strErrorParam.clear();
        }
        return finish(0);
      }
      ++c.pattern_pos;
      continue;
    }
    if (p == '%') {
      char letter = c.pattern_pos + 1 < pattern.size() ? pattern[c.pattern_pos + 1] : '\0';
      c.pattern_pos += 2;
      ConversionHandler handler = FindConversion(letter);
      if (handler == nullptr || !handler(c)) return finish(0);
      c.pattern_pos = std::min(c.pattern_pos, pattern.size());
      continue;
    }
    if (p >= 'a' && p <= 'z') {
      if (!used_up) {
        if (platform::AsciiLower(tok[c.char_pos]) != p) return finish(0);
        ++c.char_pos;
      }
      ++c.pattern_pos;
      continue;
    }
    if (used_up || platform::AsciiUpper(tok[c.char_pos]) != p) return finish(0);
    ++c.char_pos;
    ++c.pattern_pos;
  }

  if (c.pattern_pos >= pattern.size() || pattern[c.pattern_pos] == '\0') {
    if (c.token < count) {
      // A token the pattern began but did not finish is no match ("SHOW
      // ONX" is not "SHOW ON"); an untouched one is the next to use.
      if (c.char_pos >= c.Token().size()) {
        ++c.token;
        c.char_pos = 0;
      } else if (c.char_pos > 0) {
        return finish(0);
      }
    }
    return finish(c.token == count ? -1 : c.token);
  }

  std::string_view rest = pattern.substr(c.pattern_pos);
  if (size_t nul = rest.find('\0'); nul != std::string_view::npos) rest = rest.substr(0, nul);
  if (rest == "%F" || rest == "%G") {
    if (!AskForFile(c, rest == "%F" ? FileDialogKind::kOpen : FileDialogKind::kSaveAs)) {
      return finish(0);
    }
    return finish(-1);
  }
  return finish(0);
}
