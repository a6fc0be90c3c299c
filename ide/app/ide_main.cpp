#include "ide/app/ide_app.h"

wxIMPLEMENT_APP(ideapp::IdeApp);
