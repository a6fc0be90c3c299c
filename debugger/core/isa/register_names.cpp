/*
 * Lists the register names, with the aliases behind the sixteen names used for printing.
 */
#include "debugger/core/isa/register_names.h"

namespace isa {

// RegisterText indexes by number, so entry n must hold register n for 0-15.
constinit const std::array<RegisterName, kRegisterNameCount> RegisterNameTable = {{
    {"R0", 0},   {"R1", 1},   {"R2", 2},   {"R3", 3},   {"R4", 4},   {"R5", 5},   {"R6", 6},
    {"R7", 7},   {"R8", 8},   {"R9", 9},   {"R10", 10}, {"R11", 11}, {"R12", 12}, {"R13", 13},
    {"PSW", 14}, {"SP", 15},  {"R14", 14}, {"R15", 15}, {"RB0", 8},  {"RB1", 9},  {"RB2", 10},
    {"RB3", 11}, {"RB4", 12}, {"RB5", 13}, {"RB6", 14}, {"RB7", 15},
}};

}  // namespace isa
