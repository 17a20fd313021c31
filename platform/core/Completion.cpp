/*
 * Keeps the process-wide handler for lost OnceCallbacks in an atomic, so it can be swapped from
 * any thread; the default prints where the callback was made and aborts only when NDEBUG is not
 * defined.
 */
#include "platform/core/Completion.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace core {

namespace {

void reportToStandardError(const std::source_location& made) {
    std::fprintf(stderr,
                 "tornivo: a completion made at %s:%u (%s) was destroyed without being called\n",
                 made.file_name(), static_cast<unsigned>(made.line()), made.function_name());
#ifndef NDEBUG
    std::abort();
#endif
}

std::atomic<LostCallbackHandler> lostHandler{&reportToStandardError};

}  // namespace

LostCallbackHandler setLostCallbackHandler(LostCallbackHandler handler) {
    // Null puts the default back, so reportLostCallback always has a handler to call.
    return lostHandler.exchange(handler ? handler : &reportToStandardError);
}

namespace detail {
void reportLostCallback(const std::source_location& made) {
    lostHandler.load()(made);
}
}  // namespace detail

}  // namespace core
