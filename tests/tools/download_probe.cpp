// tornivo-download-probe HOME URL: downloads URL into HOME's offline cache with the app's engine,
// as the app's cache button does, and prints "state N" for each state the download reports. Exits
// 0 once the file is complete and 1 when the download fails. For the test that kills a download
// midway and starts it again.
#include <cstdio>
#include <optional>
#include <string>

#include "app/AppContext.h"
#include "platform/core/Paths.h"
#include "platform/core/PlatformContext.h"
#include "platform/core/RunLoop.h"
#include "video/download/DownloadManager.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tornivo-download-probe HOME URL\n");
        return 2;
    }
    core::Paths::setHome(argv[1]);
    const core::PlatformContext platform;
    const AppContext app;
    auto& loop = core::RunLoop::main();
    // The engine reports on this loop.
    std::optional<DownloadState> end;
    DownloadManager::sharedInstance().download(
        argv[2], "1", core::Json("1"), "probe", "", {}, [&end](DownloadState state) {
            std::printf("state %d\n", static_cast<int>(state));
            std::fflush(stdout);
            if (state == DownloadState::Completed || state == DownloadState::Failed) {
                end = state;
            }
        });
    loop.runUntil([&end] { return end.has_value(); }, 600);
    return end == DownloadState::Completed ? 0 : 1;
}
