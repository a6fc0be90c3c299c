/*
 * Holds the constant table of window words with their argument patterns and help texts and hands
 * it out as a span; it neither parses nor runs a command.
 */
#include "debugger/windows/window_words.h"

namespace dbgwin {

namespace {

// Adjacent literals join into one string, so the commas alone separate the three strings of a row.
constexpr CommandWord kWindowWords[] = {
    {"CODE",
     "AUTO|ASSEMBLE [AUTO]|MIX ON|OFF|TOGGLE|LINENUMBER ON|OFF|TOGGLE|MODULE name [line]|"
     "CLEARSEARCHHISTORY|SEARCHFORWARD [text]|SEARCHBACKWARD [text]",
     "CODE window: display mode, mix, gutter numbers, the file shown and text search"},
    {"PCREF", "", "CODE window: to the PC, or back to where it was before"},
    {"JUMP", "address", "CODE window: shows the address"},
    {"T", "...",
     "in a CODE window: TA or PA in the address list and assembler files, TC or PC "
     "in C files"},
    {"P", "...", "in a CODE window: as T"},
    {"TRACE MASK", "[CLEAR|BRANCH:bits INTERRUPT:bits PC:bits|PC#value]",
     "TRACE window: the mask that filters the rows; alone it opens the mask form"},
    {"TRACE SEARCH", "[CLEAR|FORWARD|BACKWARD|BRANCH:bits INTERRUPT:bits PC:bits|PC#value]",
     "TRACE window: the search condition and the search from the cursor; alone it opens the "
     "search form"},
    {"TRACE SYNC", "number", "TRACE window: to that entry, and the CODE windows to its address"},
    {"OK", "", "the topmost form: its action, then it closes"},
    {"CANCEL", "", "the topmost form closes"},
};

}  // namespace

// The array has static storage, so the span stays valid as long as the program runs.
std::span<const CommandWord> WindowWords() { return kWindowWords; }

}  // namespace dbgwin
