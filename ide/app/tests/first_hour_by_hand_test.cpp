// The README's first hour on the delivered programs, by keys and clicks.
#include "ide/app/tests/ide_by_hand.h"
