#include "platform/services/Output.h"

#include <cstdio>
#include <mutex>

namespace svc {

namespace {
std::mutex outputMutex;
OutputSink outputSink;
}  // namespace

void setOutput(OutputSink sink) {
    std::lock_guard lock(outputMutex);
    outputSink = std::move(sink);
}

void print(const std::string& line) {
    OutputSink sink;
    {
        std::lock_guard lock(outputMutex);
        sink = outputSink;
    }
    if (sink) {
        sink(line);
        return;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace svc
