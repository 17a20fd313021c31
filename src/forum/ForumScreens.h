#pragma once

namespace ui {
class ClassRegistry;
}

// Registers the forum's feeds, the post detail, the composer and the tag picker by class name with
// their direct base class.
void registerForumScreens(ui::ClassRegistry& registry);
