// The sample program's chip block, for builds without an option object.
#include "chip_info.inc"

        QENTRA_CHIP_INFO(TQ71F000)
