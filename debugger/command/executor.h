// The one command executor. Every line of the command language, from any
// source, is carried out here: split at backquotes, filtered by its
// run-state prefix, parsed, offered to the open windows topmost first and
// then to the command families in their fixed order; an unknown first word
// may name a batch file; whatever nobody takes is reported.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "debugger/command/command_words.h"

class CDialogCommand;

void ExecuteCommand(std::string_view text);
// printf-style front end; callers put outside text in through
// QuoteCommandToken.
void ExecuteCommandF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Offers a command to the families in their fixed order (other commands,
// debug commands 1 and 2, program data, the line assembler, the target's own
// words), then to the executor's own words: AFTER, which hands the line to
// its family, SHOW and an unclaimed CANCEL. Nonzero when one took it.
int DispatchCommand(CDialogCommand& command);
// The words the executor itself takes: AFTER, SHOW and an unclaimed CANCEL.
std::span<const CommandWord> ExecutorWords();

// True, with a console line naming it, when the batch file `path` may have
// been planted by another user (platform::PlacedByAnotherUser): a batch the
// debugger picks by itself (an unknown word's, the start-up batch) is then
// not run. One the user names (EX, CALL) runs.
bool RefusePlacedBatch(const std::string& path);
