/*
 * Gives the program its entry point, with IdeApp as the application class.
 */
#include "ide/app/ide_app.h"
#include "gui/toolkit_start.h"

QENTRA_IMPLEMENT_APP(ideapp::IdeApp)
