// tornivo-download-probe HOME URL: downloads URL into HOME's offline cache with the app's engine,
// as the app's cache button does, and prints "state N" for each state the download reports. Exits
// 0 once the file is complete and 1 when the download fails. For the test that kills a download
// midway and starts it again.
#include <atomic>
#include <cstdio>
#include <string>

#include "app/AppContext.h"
#include "platform/core/Paths.h"
#include "platform/core/RunLoop.h"
#include "video/DownloadManager.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tornivo-download-probe HOME URL\n");
        return 2;
    }
    core::Paths::setHome(argv[1]);
    const AppContext app;
    auto& loop = core::RunLoop::main();
    loop.bindToCurrentThread();
    std::atomic<int> end{-1};
    DownloadManager::sharedInstance().download(
        argv[2], "1", core::Json("1"), "probe", "", {}, [&end](int state) {
            std::printf("state %d\n", state);
            std::fflush(stdout);
            if (state == DownloadStateCompleted || state == DownloadStateFailed) {
                end = state;
                core::RunLoop::main().wakeUp();
            }
        });
    loop.runUntil([&end] { return end.load() >= 0; }, 600);
    return end.load() == DownloadStateCompleted ? 0 : 1;
}
