#pragma once

namespace ui {
class ClassRegistry;
}

// Registers the machining library, its generator screens, the program viewer and the books by class
// name with their direct base class.
void registerMachiningScreens(ui::ClassRegistry& registry);
