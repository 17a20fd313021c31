#pragma once

#include "platform/driver/Driver.h"

// The host's `open CLASSNAME`: makes a screen of that registered class and pushes it on the
// navigation stack a person sees, hiding the tab bar, as the menus that name their screens do.
// For screens that nothing on screen opens yet.
void addOpenCommand(driver::Driver& driver);
