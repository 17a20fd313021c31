#include "machining/MachiningScreens.h"

#include "machining/BooksRecommendedViewController.h"
#include "machining/GeneratorScreens.h"
#include "machining/LookCodeViewController.h"
#include "machining/MachiningViewController.h"
#include "machining/MacroCodeViewController.h"
#include "platform/ui/ClassRegistry.h"

void registerMachiningScreens(ui::ClassRegistry& registry) {
    registry.registerClass<MachiningViewController>("MachiningViewController",
                                                    "AddTitleViewController");
    registry.registerClass<MacroCodeViewController>("MacroCodeViewController",
                                                    "BasisViewController");
    registry.registerClass<BooksRecommendedViewController>("BooksRecommendedViewController",
                                                           "BasisViewController");
    registry.registerClass<LookCodeViewController>("LookCodeViewController", "BasisViewController");
    registry.registerClass<IndexPathRowZeroViewController>("IndexPathRowZeroViewController",
                                                           "CodeGeneratorViewController");
    registry.registerClass<IndexPathRowOneViewController>("IndexPathRowOneViewController",
                                                          "CodeGeneratorViewController");
    registry.registerClass<IndexPathRowTwoViewController>("IndexPathRowTwoViewController",
                                                          "CodeGeneratorViewController");
    registry.registerClass<IndexPathRowThreeViewController>("IndexPathRowThreeViewController",
                                                            "CodeGeneratorViewController");
    registry.registerClass<IndexPathRowFourViewController>("IndexPathRowFourViewController",
                                                           "CodeGeneratorViewController");
    registry.registerClass<IndexPathRowFiveViewController>("IndexPathRowFiveViewController",
                                                           "CodeGeneratorViewController");
    registry.registerClass<IndexPathRowSixViewController>("IndexPathRowSixViewController",
                                                          "CodeGeneratorViewController");
}
