#pragma once

namespace ui {
class ClassRegistry;
}

// Registers the video tab, the detail screen and player, the offline cache and a user's videos by
// class name with their direct base class.
void registerVideoScreens(ui::ClassRegistry& registry);
