// Pipora: runs any program with its error output merged into its standard
// output, carriage returns dropped.
#pragma once

namespace wrappers {

// The whole program; returns its exit code (-1, seen as 255, after the
// usage text or when the program cannot be started).
int PiporaMain(int argc, char** argv);

}  // namespace wrappers
