// The command reference: every family's words in the order the executor
// offers a line, as HELP prints them and as the manual page shows them.
#pragma once

#include <string>
#include <vector>

#include "debugger/command/command_words.h"

std::vector<CommandFamilyWords> CommandReference();

// A word as a user types it: the pattern without its run-state guard, its
// conversions named ("address:" for "%P:").
std::string CommandWordText(const CommandWord& word);

// The manual page of the command language, a whole HTML document.
std::string CommandReferenceHtml();

// HELP on a console: the command words, family by family, and where the
// manual is.
std::string CommandWordsText(const std::string& manual);
