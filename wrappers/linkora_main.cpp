#include "wrappers/link_driver.h"

int main(int argc, char** argv) { return wrappers::LinkDriverMain(argc, argv); }
