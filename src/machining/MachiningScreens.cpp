/*
 * Adds the eleven machining screens to the given registry, so each can later be built from its
 * class name, as the library's cards do with their "class" strings.
 */
#include "machining/MachiningScreens.h"

#include "machining/BooksRecommendedViewController.h"
#include "machining/GeneratorScreens.h"
#include "machining/LookCodeViewController.h"
#include "machining/MachiningViewController.h"
#include "machining/MacroCodeViewController.h"
#include "platform/ui/ClassRegistry.h"

void registerMachiningScreens(ui::ClassRegistry& registry) {
    registry.add<MachiningViewController>();
    registry.add<MacroCodeViewController>();
    registry.add<BooksRecommendedViewController>();
    registry.add<LookCodeViewController>();
    // The seven generator screens, in the order of the thread-type list.
    registry.add<IndexPathRowZeroViewController>();
    registry.add<IndexPathRowOneViewController>();
    registry.add<IndexPathRowTwoViewController>();
    registry.add<IndexPathRowThreeViewController>();
    registry.add<IndexPathRowFourViewController>();
    registry.add<IndexPathRowFiveViewController>();
    registry.add<IndexPathRowSixViewController>();
}
