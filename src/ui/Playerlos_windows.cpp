// The menu commands that open the settings and internet windows. Each click opens one more
// window; the main window keeps no reference to it (the windows delete themselves on close).
#include "ui/Parameter.h"
#include "ui/Playerlos.h"
#include "ui/radio.h"

void Playerlos::CoolMenuItem16_OnClick() { new Parameter(tables, state, services); }

void Playerlos::CoolMenuItem20_OnClick() { new radio(tables, state, services); }
