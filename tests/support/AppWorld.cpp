// Linked into the app's test programs (as object files): the harness gives each test, and each
// relaunch in it, an app context of its own.
#include <memory>

#include "app/AppContext.h"
#include "support/Harness.h"

namespace testing_support {
namespace {

std::unique_ptr<AppContext> context;

void endContext() {
    context.reset();
}

void startContext() {
    endContext();
    context = std::make_unique<AppContext>();
}

[[maybe_unused]] const bool installed =
    (setAppContextHooks({.start = &startContext, .end = &endContext}), true);

}  // namespace
}  // namespace testing_support
