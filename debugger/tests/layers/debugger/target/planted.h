// A target header that reaches a window: the layer check must refuse it.
#pragma once
#include "debugger/command/console.h"
#include "debugger/windows/view_bas.h"
