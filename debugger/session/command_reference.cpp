/*
 * Gathers the word lists of the command families into one ordered table and renders it twice, as
 * an HTML page and as plain console text. Both renderers walk the table from CommandReference,
 * start a section when the family title changes, and pass each pattern through CommandWordText to
 * get its readable form. Nothing is cached: the table is built anew on each call.
 */
#include "debugger/session/command_reference.h"

#include <string_view>

#include "debugger/command/executor.h"
#include "debugger/families/debug1_command.h"
#include "debugger/families/debug2_command.h"
#include "debugger/families/other_command.h"
#include "debugger/command/assemble.h"
#include "debugger/program/prg_data.h"
#include "debugger/target/cio.h"
#include "debugger/windows/window_words.h"
#include "debugger/windows/cwatch_tree.h"
#include "debugger/windows/mem_pane.h"
#include "debugger/windows/watch_pane.h"

namespace {

enum class Guard { kAny, kStopped, kRunning };

// The guard is the last character of the pattern: '+' limits a word to a stopped target, '_' to a
// running one.
Guard WordGuard(std::string_view pattern) {
  if (pattern.ends_with('+')) return Guard::kStopped;
  if (pattern.ends_with('_')) return Guard::kRunning;
  return Guard::kAny;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so a replacement that contains `from` is not
  // replaced again. `from` must not be empty, or the loop would never end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

void AppendEscaped(std::string& out, std::string_view text) {
  // Each source character is looked at once, so the '&' of an entity just written is not escaped a
  // second time.
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

const char* GuardText(Guard guard) {
  switch (guard) {
    case Guard::kStopped:
      return "stopped";
    case Guard::kRunning:
      return "running";
    default:
      return "";
  }
}

}  // namespace

std::vector<CommandFamilyWords> CommandReference() {
  const std::span<const CommandWord> executor = ExecutorWords();
  // Rows with the same title must stay next to each other. The renderers compare a title only with
  // the one before it, so a separated row would open a second section under the same heading.
  return {
      {"Other commands", COtherCommand::Words()},
      {"Debug commands 1", CDebug1Command::Words()},
      {"Debug commands 2", CDebug2Command::RunWords()},
      {"Debug commands 2", CDebug2Command::MemoryWords()},
      {"Program data", CPrgData::Words()},
      {"Line assembler", isa::CAssemble::Words()},
      {"Target", CIo::Words()},
      {"Executor", executor},
      {"Windows", dbgwin::WindowWords()},
      // Listed last, though the open windows see each line before the families.
      {"Windows", dbgwin::CViewMem::RamWords()},
      {"Windows", dbgwin::CViewMem::RomWords()},
      {"Windows", dbgwin::CViewWch::Words()},
      {"Windows", dbgwin::CViewCwh::Words()},
  };
}

std::string CommandWordText(const CommandWord& word) {
  std::string text = word.pattern;
  // The guard has to go first, while it is still the last character. A pattern "X %P:+" becomes "X
  // %P:" here and "X address:" below; " %s" is dropped together with its leading space.
  if (WordGuard(text) != Guard::kAny) text.pop_back();
  ReplaceAll(text, " %s", "");
  ReplaceAll(text, "%P", "address");
  return text;
}

std::string CommandReferenceHtml() {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>QorQnt commands</title>\n<style>\n"
      "body { font-family: sans-serif; margin: 2em; }\n"
      "table { border-collapse: collapse; margin-bottom: 1.5em; }\n"
      "th, td { border: 1px solid #999; padding: 0.2em 0.6em; text-align: left; }\n"
      "code { white-space: nowrap; }\n</style>\n</head>\n<body>\n"
      "<h1>QorQnt commands</h1>\n"
      "<p>A command line is offered to the open windows (their words are listed last, under "
      "Windows; the topmost window of a kind takes them) and then to these families in this "
      "order; the first that takes it runs it. Upper-case letters of a word must be typed, "
      "lower-case ones may be left off from the end. Words marked <i>stopped</i> are taken "
      "only while the target is stopped, <i>running</i> only while it runs. A first word that "
      "no family takes and that names a batch file (.cmd) runs it with CALL.</p>\n";
  std::string open_family;
  for (const CommandFamilyWords& family : CommandReference()) {
    // The title is empty only before the first family, so no table is closed then. Later rows with
    // an unchanged title add to the open table.
    if (open_family != family.family) {
      if (!open_family.empty()) out += "</table>\n";
      open_family = family.family;
      out += "<h2>";
      AppendEscaped(out, family.family);
      out +=
          "</h2>\n<table>\n<tr><th>Command</th><th>Parameters</th><th>Target</th>"
          "<th>What it does</th></tr>\n";
    }
    for (const CommandWord& word : family.words) {
      out += "<tr><td><code>";
      AppendEscaped(out, CommandWordText(word));
      out += "</code></td><td><code>";
      AppendEscaped(out, word.parameters);
      out += "</code></td><td>";
      // Taken from the raw pattern, since CommandWordText has already removed the guard.
      out += GuardText(WordGuard(word.pattern));
      out += "</td><td>";
      AppendEscaped(out, word.summary);
      out += "</td></tr>\n";
    }
  }
  // The loop closes a table only when the next title arrives, which leaves the last one to be
  // closed here.
  if (!open_family.empty()) out += "</table>\n";
  out += "</body>\n</html>\n";
  return out;
}

std::string CommandWordsText(const std::string& manual) {
  std::string out;
  std::string open_family;
  for (const CommandFamilyWords& family : CommandReference()) {
    if (open_family != family.family) {
      if (!open_family.empty()) out += "\n";
      open_family = family.family;
      out += "* ";
      out += family.family;
      out += ":";
    }
    // Starts afresh for each row of the table, so a word that ends one list and begins the next
    // under the same title is printed twice.
    std::string last;
    for (const CommandWord& word : family.words) {
      std::string text = CommandWordText(word);
      // Compares the readable texts, so "X+" and "X_" in a row give a single X. Only neighbours
      // are compared: the forms of a word must be listed together to collapse.
      if (text == last) continue;  // a word listed once per form
      out += " " + text;
      last = text;
    }
  }
  out += "\n* Manual : " + manual + "\n";
  return out;
}
