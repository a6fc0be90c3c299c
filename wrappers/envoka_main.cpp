/*
 * Process entry point that hands its arguments to EnvokaMain.
 */
#include "wrappers/envoka.h"

int main(int argc, char** argv) { return wrappers::EnvokaMain(argc, argv); }
