/*
 * Builds the seven generator screens of the thread-type list. Each one hands
 * CodeGeneratorViewController a fixed configuration: its catalogue row, the drawing shown first,
 * the outer and inner page drawings, whether paging is animated, and drawings tied to field tags.
 * Only the first screen adds behaviour of its own, swapping its drawing when a finishing allowance
 * is pasted.
 */
#include "machining/GeneratorScreens.h"

#include "machining/generators/ProgramText.h"

// Each drawings entry pairs a flag, a set of field tags and a drawing name. In every list here,
// the flag is true exactly for entries whose tags are in the 1001 range of the inner form, and
// false for those in the 101 range of the outer form.
IndexPathRowZeroViewController::IndexPathRowZeroViewController()
    : CodeGeneratorViewController({
          .catalogueRow = 0,
          .firstDrawing = "index0-2",
          .outerPageDrawing = "index0-2",
          .innerPageDrawing = "indexWithin0-1",
          .animatedPaging = false,
          .drawings = {{true, {1001, 1002}, "indexWithin0-1"},
                       {true, {1004, 1005, 1006}, "indexWithin0-2"},
                       {false, {101, 102, 103}, "index0-2"},
                       {false, {105, 106, 107, 108}, "index0-1"},
                       {false, {112}, "index0-4"}},
      }) {}

void IndexPathRowZeroViewController::changeEditTextField(ui::TextField& field,
                                                         const std::string& text) {
    // Only a paste reaches this delegate call, since keypad keys edit fields directly, so a typed
    // allowance does not switch the drawing here. The call is skipped on page 1, for any field but
    // 112, and while no image view exists.
    if (currentPage() == 1 || field.tag() != 112 || !img()) {
        return;
    }
    // Pasted text that readField turns into 0 shows "index0-3". Any other value, such as 0.2,
    // shows "index0-4", the drawing also listed for field 112.
    img()->setImageNamed(machining::readField(text) == 0 ? "index0-3" : "index0-4");
}

IndexPathRowOneViewController::IndexPathRowOneViewController()
    : CodeGeneratorViewController({
          .catalogueRow = 1,
          .firstDrawing = "index1-1",
          .outerPageDrawing = "index1-1",
          .innerPageDrawing = "indexWithin1-1",
          .animatedPaging = true,
          .drawings = {{false, {101, 102}, "index1-1"},
                       {false, {104, 105, 107}, "index1-2"},
                       {true, {1001, 1002}, "indexWithin1-1"},
                       {true, {1004, 1005, 1006}, "indexWithin1-2"}},
      }) {}

// Single-page screens give the same drawing for the outer and the inner page.
IndexPathRowTwoViewController::IndexPathRowTwoViewController()
    : CodeGeneratorViewController({
          .catalogueRow = 2,
          .firstDrawing = "index2-1",
          .outerPageDrawing = "index2-1",
          .innerPageDrawing = "index2-1",
          .animatedPaging = false,
          .drawings = {{false, {101, 102, 104, 105}, "index2-1"},
                       {false, {111, 112, 113}, "index2-2"},
                       {false, {106, 107}, "index2-3"}},
      }) {}

IndexPathRowThreeViewController::IndexPathRowThreeViewController()
    : CodeGeneratorViewController({
          .catalogueRow = 3,
          .firstDrawing = "index3-1",
          .outerPageDrawing = "index3-1",
          .innerPageDrawing = "indexWithin3-2",
          .animatedPaging = true,
          .drawings = {{false, {101, 102, 103}, "index3-1"},
                       {false, {106, 108, 111}, "index3-2"},
                       {true, {1001, 1003, 1008}, "indexWithin3-2"},
                       {true, {1006, 1011}, "indexWithin3-1"}},
      }) {}

IndexPathRowFourViewController::IndexPathRowFourViewController()
    : CodeGeneratorViewController({
          .catalogueRow = 4,
          .firstDrawing = "index4-1",
          .outerPageDrawing = "index4-1",
          .innerPageDrawing = "index4-1",
          .animatedPaging = false,
          .drawings = {{false, {101, 103, 106}, "index4-1"}, {false, {108, 109}, "index4-2"}},
      }) {}

IndexPathRowFiveViewController::IndexPathRowFiveViewController()
    : CodeGeneratorViewController({
          .catalogueRow = 5,
          .firstDrawing = "index5-2",
          .outerPageDrawing = "index5-2",
          .innerPageDrawing = "index5-2",
          .animatedPaging = false,
          .drawings = {{false, {104, 107, 112}, "index5-1"}, {false, {101, 102, 103}, "index5-2"}},
      }) {}

// The drawings list is empty, so no field tag is tied to a drawing and "index6-1" is the only
// drawing named.
IndexPathRowSixViewController::IndexPathRowSixViewController()
    : CodeGeneratorViewController({
          .catalogueRow = 6,
          .firstDrawing = "index6-1",
          .outerPageDrawing = "index6-1",
          .innerPageDrawing = "index6-1",
          .animatedPaging = false,
          .drawings = {},
      }) {}
