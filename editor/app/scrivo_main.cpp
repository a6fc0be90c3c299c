#include "editor/app/scrivo_app.h"

wxIMPLEMENT_APP(scrivo::ScrivoApp);
