// English texts of the string table, sorted by number.
#include <iterator>

#include "debugger/command/string_table.h"

namespace {

// Keep the numbers strictly rising, without duplicates: StringTable tests check this, and that the
// Japanese table has the same numbers at the same positions, so a new row here needs its partner
// there. The places in a format are filled in argument order: 21007 takes code, message and
// command, and 21008 adds the parameter. The rows from 21560 are reached by adding a diagnostic
// bit number, so bit 5 gives 21565, the clock message; moving one of them changes what a bit
// reports. Tests compare several texts letter for letter.
const StringTableRow kRows[] = {
    {21003, "Exit ZEM Debugger"},
    {21004,
     "Exit ZEM Debugger.\nSBP reains in FLASH-ROM, therefore chip doesn't work correctly in "
     "stand-alone."},
    {21005, "Confirmation"},
    {21006, "ERROR"},
    {21007, "Code:%d\n\n%s\n\n  Command : %s\n\n"},
    {21008, "Code:%d\n\n%s\n\n  Command : %s\n  Paramater : %s\n"},
    {21009, "This Selection is Valid after Restart ZEM."},
    {21010, "Select Font"},
    {21050, "This command is invalid."},
    {21051, "This paramater is invalid."},
    {21052, "Required parameter has not been specified."},
    {21053, "File read error."},
    {21054, "File write error."},
    {21055, "This command is invalid when program is running."},
    {21056, "This command is invalid during a break period."},
    {21500, "Code:%d\n\n%s"},
    {21501, "Code:%d\n\n%s\n    %s"},
    {21550, "The program stopped: it accessed an address out of the chip's memory."},
    {21551, "The program stopped: it executed an undefined instruction."},
    {21552, "The program stopped: it accessed a word at an odd address."},
    {21553, "The program stopped: the WAIT signal was asserted."},
    {21554, "Cretical communication error between PC and I/F. Check cable connection, etc.."},
    {21555, "The program in mask-ROM is different from and the one which debugger loaded."},
    {21556, "In order to load new program, debugger erases whole FLASH-ROM."},
    {21557, "Fail to erase FLASH-ROM error. Exchange the chip if necessary."},
    {21560, "Fail to initialize target. Check cable connection, etc.."},
    {21561, "Cretical communication error between I/F and target. Check cable connection, etc.."},
    {21562, "Unknown Error"},
    {21563, "Unknown Error"},
    {21564, "Unknown Error"},
    {21565, "System clock is not supplied correctly. Check the clock and 'RESET' the CPU before any other operation."},
    {21566, "Fail to write FLASH-ROM error. Exchange the chip if necessary."},
    {21567, "'ONE-STEP-EXECUTION' failed! Maybe The unstability of CPU clock caused this error. Check the clock and 'RESET' the CPU before any other operation."},
    {21750, "This command is prohibited before the debugger loads the same thing as the program in the target."},
    {57345, "For Help, press F1"},
};

}  // namespace

// The span points straight at the static rows, so it stays valid for the whole run and callers may
// keep the text pointers. The count comes from the array itself, so a new row needs no other
// change here.
std::span<const StringTableRow> EnglishStringTable() { return {kRows, std::size(kRows)}; }
