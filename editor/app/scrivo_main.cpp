/*
 * Hands the application class to the toolkit's start macro.
 */
#include "editor/app/scrivo_app.h"
#include "gui/toolkit_start.h"

QENTRA_IMPLEMENT_APP(scrivo::ScrivoApp)
