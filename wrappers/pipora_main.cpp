#include "wrappers/pipora.h"

int main(int argc, char** argv) { return wrappers::PiporaMain(argc, argv); }
