#pragma once

// Registers the app's screens by class name with their direct base class in ui::ClassRegistry,
// for the places that open a screen named in data and for the tab bar's "direct base" test.
// Registering again replaces the same entries.
void registerScreenClasses();
