#pragma once

namespace ui {
class ClassRegistry;
}

// Registers the welcome, sign-in, registration and settings screens by class name with their direct
// base class.
void registerAccountScreens(ui::ClassRegistry& registry);
