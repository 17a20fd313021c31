#include "platform/services/Output.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/core/ServiceSlot.h"

namespace svc {

// The sink of the platform context: it goes with the context, and the next one prints to
// standard output until told otherwise.
class Output {
  public:
    std::mutex mutex;
    OutputSink sink;
};

namespace {
Output& outputSink() {
    return core::serviceSlot<Output>.get("svc::print", [] { return std::make_shared<Output>(); });
}
}  // namespace

void setOutput(OutputSink sink) {
    auto& out = outputSink();
    std::lock_guard lock(out.mutex);
    out.sink = std::move(sink);
}

void print(const std::string& line) {
    OutputSink sink;
    {
        auto& out = outputSink();
        std::lock_guard lock(out.mutex);
        sink = out.sink;
    }
    if (sink) {
        sink(line);
        return;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace svc
