#pragma once

namespace ui {
class ClassRegistry;
}

// Registers the personal centre, its lists, the message centre and the search by class name with
// their direct base class.
void registerCenterScreens(ui::ClassRegistry& registry);
