// The video tab's screens.
//
// 1. The recommended grid with 1,000 videos, scrolled from top to bottom a screen at a time: the
//    cells it makes must be no more than fit on the screen plus a few (reuse), and a screen's
//    cost must not grow with the list: the last screens cost what the first ones do (target
//    ratio 1.5 at most), and a screen of a 1,000-video grid what one of a 100-video grid does.
// 2. Opening a video until its player reports "ready to play", on loopback: the player view alone
//    (its overlay, timer, recognisers and observers included) against libavformat's own
//    avformat_open_input + avformat_find_stream_info on the same address (target 1.5), and the
//    whole detail screen, whose detail request comes first (its related videos and comments go
//    out alongside), against the same sequence with the bare libraries: one libcurl form POST of
//    the detail request, the movie's address read from its reply, then libavformat's open + probe
//    (target 1.3).
//
// `--load` runs it all while one busy thread per core competes for the processor.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "bench/DemoMovieBytes.h"
#include "bench/LoopbackServer.h"
#include "bench/Run.h"
#include "platform/core/Json.h"
#include "platform/core/Paths.h"
#include "platform/core/PlatformContext.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/ui/Application.h"
#include "video/CTPPlayerView.h"
#include "video/PlayerVideoViewController.h"
#include "video/SkillRecommendViewController.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = double;

Seconds since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Seconds median(std::vector<Seconds> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A recommended list of `count` videos in categories of 100.
std::string recommended(int count) {
    core::Json groups = core::Json::array();
    for (int first = 0; first < count; first += 100) {
        core::Json videos = core::Json::array();
        for (int i = first; i < std::min(count, first + 100); ++i) {
            videos.push_back({{"vId", std::to_string(i)},
                              {"vCover", ""},
                              {"vTitle", "视频" + std::to_string(i)},
                              {"uName", "车工"}});
        }
        groups.push_back(
            {{"issue", {{"isuId", first / 100}, {"isuName", "类"}}}, {"video", std::move(videos)}});
    }
    return core::toCompactJson({{"code", 200}, {"data", {{"videoList", groups}}}});
}

// The loopback server of the whole run: the movie, and the video operations.
class Server {
  public:
    Server()
        : movie_(bench_support::demoMovieBytes("videos")),
          grid100_(recommended(100)),
          grid1000_(recommended(1000)),
          loopback_([this](httplib::Server& http) {
              http.Get("/movie.mp4", [this](const httplib::Request&, httplib::Response& res) {
                  res.set_content(movie_, "video/mp4");  // httplib answers ranges itself
              });
              http.Post("/tornivoApp/api/Video.php",
                        [this](const httplib::Request& req, httplib::Response& res) {
                            res.set_content(answer(req), "application/json");
                        });
          }) {}
    std::string movieUrl() const { return loopback_.url("/movie.mp4"); }
    std::string base() const { return loopback_.url(""); }
    void setGridSize(int count) { gridSize_ = count; }

  private:
    std::string answer(const httplib::Request& request) const {
        const std::string type = request.get_param_value("type");
        if (type == "5") {
            return gridSize_ == 100 ? grid100_ : grid1000_;
        }
        if (type == "9") {
            return core::toCompactJson(
                {{"code", 200}, {"data", {{"videoDetail", {{"vId", "1"}, {"vURL", movieUrl()}}}}}});
        }
        return R"({"code":200,"data":{}})";
    }

    std::string movie_;
    std::string grid100_;
    std::string grid1000_;
    int gridSize_ = 1000;
    bench_support::LoopbackServer loopback_;
};

Server& server() {
    static Server instance;
    return instance;
}

// ---- the grid ----

struct GridRun {
    size_t cellsMade = 0;
    size_t mostOnScreen = 0;
    std::vector<Seconds> screens;  // one scroll by a screen's height each, in order
};

GridRun scrollGrid(int count) {
    server().setGridSize(count);
    auto screen = ui::make<SkillRecommendViewController>();
    screen->loadViewIfNeeded();
    auto& grid = *screen->containerCollectionView();
    int items = 0;
    core::RunLoop::main().runUntil(
        [&] {
            items = 0;
            for (int s = 0; s < grid.numberOfSections(); ++s) {
                items += grid.numberOfItemsInSection(s);
            }
            return items == count;
        },
        10);
    if (items != count) {
        throw std::runtime_error("the grid did not load");
    }
    GridRun run;
    std::set<const ui::View*> made;
    const double page = grid.bounds().height();
    const double end = grid.maximumContentOffset().y;
    for (double y = 0;; y = std::min(end, y + page)) {
        const auto start = Clock::now();
        grid.setContentOffset({0, y});
        grid.layoutIfNeeded();
        run.screens.push_back(since(start));
        const auto visible = grid.visibleCells();
        run.mostOnScreen = std::max(run.mostOnScreen, visible.size());
        for (const auto& cell : visible) {
            made.insert(cell.get());
        }
        if (y >= end) {
            break;
        }
    }
    run.cellsMade = made.size();
    return run;
}

Seconds meanOf(const std::vector<Seconds>& values, size_t from, size_t count) {
    Seconds sum = 0;
    for (size_t i = from; i < from + count; ++i) {
        sum += values[i];
    }
    return sum / static_cast<double>(count);
}

struct GridFigures {
    size_t cellsMade = 0;
    size_t mostOnScreen = 0;
    std::vector<Seconds> firstScreens;  // the first 20 of the 1,000 (past the first load)
    std::vector<Seconds> lastScreens;   // the last 20
    std::vector<Seconds> small;         // every screen of the 100
};
GridFigures grids;

void ScrollRecommendedGrid_1000Videos(benchmark::State& state) {
    for (auto _ : state) {
        const GridRun large = scrollGrid(1000);
        const GridRun small = scrollGrid(100);
        grids.cellsMade = std::max(grids.cellsMade, large.cellsMade);
        grids.mostOnScreen = std::max(grids.mostOnScreen, large.mostOnScreen);
        const size_t n = large.screens.size();
        grids.firstScreens.push_back(meanOf(large.screens, 1, 20));
        grids.lastScreens.push_back(meanOf(large.screens, n - 21, 20));
        grids.small.push_back(meanOf(small.screens, 1, small.screens.size() - 2));
        Seconds total = 0;
        for (const auto s : large.screens) {
            total += s;
        }
        state.SetIterationTime(total);
    }
    state.counters["cells_made"] = static_cast<double>(grids.cellsMade);
    state.counters["on_screen"] = static_cast<double>(grids.mostOnScreen);
}

// ---- opening a video ----

bool bareOpen(const std::string& url, Seconds& took) {
    const auto start = Clock::now();
    AVFormatContext* input = nullptr;
    bool ok = avformat_open_input(&input, url.c_str(), nullptr, nullptr) == 0 &&
              avformat_find_stream_info(input, nullptr) >= 0;
    took = since(start);
    ok = ok && input->duration > (bench_support::demoMovieSeconds() - 0.1) * AV_TIME_BASE;
    avformat_close_input(&input);
    return ok;
}

size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// The detail screen's work with the bare libraries: the detail request as one libcurl form POST
// (a handle of the whole run, so its connection is kept alive as the app's is), then the movie's
// address from the reply opened and probed.
bool bareDetailThenOpen(Seconds& took) {
    // Cleaned up before the server goes, whose worker would otherwise wait out the kept-alive
    // connection's time-out at the end of the run.
    static const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(),
                                                                            &curl_easy_cleanup);
    CURL* easy = handle.get();
    const std::string url = server().base() + "/tornivoApp/api/Video.php";
    const auto start = Clock::now();
    std::string reply;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "type=9&uId=&vId=1");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    if (curl_easy_perform(easy) != CURLE_OK) {
        return false;
    }
    const auto json = core::parseJson(reply);
    if (!json || !(*json)["data"]["videoDetail"]["vURL"].is_string()) {
        return false;
    }
    const std::string movie = (*json)["data"]["videoDetail"]["vURL"].get<std::string>();
    AVFormatContext* input = nullptr;
    bool ok = avformat_open_input(&input, movie.c_str(), nullptr, nullptr) == 0 &&
              avformat_find_stream_info(input, nullptr) >= 0;
    took = since(start);
    ok = ok && input->duration > (bench_support::demoMovieSeconds() - 0.1) * AV_TIME_BASE;
    avformat_close_input(&input);
    return ok;
}

bool ready(const CTPPlayerView& player) {
    return player.playerItem() &&
           player.playerItem()->status() == media::PlayerItemStatus::ReadyToPlay;
}

// The player view: a new one given the address, until the status observer heard "ready".
bool playerViewOpen(const std::string& url, Seconds& took) {
    const auto start = Clock::now();
    auto player = ui::make<CTPPlayerView>(ui::Rect{0, 20, 375, 211});
    player->setVideoURL(url);
    player->autoPlayTheVideo();
    core::RunLoop::main().runUntil([&] { return player->state() == CTPPlayerState::Playing; }, 10);
    took = since(start);
    return ready(*player);
}

// The detail screen: made and loaded (its detail, related and comment requests go out) until its
// player is ready.
bool detailScreenOpen(Seconds& took) {
    const auto start = Clock::now();
    auto screen = ui::make<PlayerVideoViewController>();
    screen->setVideoID("1");
    screen->setIsuId("0");
    screen->loadViewIfNeeded();
    const auto& player = *screen->playerView();
    core::RunLoop::main().runUntil(
        [&] { return ready(player) && player.state() == CTPPlayerState::Playing; }, 10);
    took = since(start);
    return ready(player);
}

struct OpenFigures {
    std::vector<Seconds> bare;
    std::vector<Seconds> bareDetail;  // the POST, then open + probe
    std::vector<Seconds> view;
    std::vector<Seconds> screen;
    std::vector<double> screenRatios;  // per turn: the screen over its bare sequence
};
OpenFigures opens;

// Turns of the three, in a rotating order, so that whatever else the machine does at a moment
// falls on all of them.
void OpenVideoUntilReady_ScreenVsLibavformat(benchmark::State& state) {
    const std::string url = server().movieUrl();
    int turn = 0;
    for (auto _ : state) {
        Seconds b = 0;
        Seconds d = 0;
        Seconds v = 0;
        Seconds s = 0;
        bool ok = true;
        for (int k = 0; k < 4; ++k) {
            switch ((turn + k) % 4) {
                case 0:
                    ok = bareOpen(url, b) && ok;
                    break;
                case 1:
                    ok = playerViewOpen(url, v) && ok;
                    break;
                case 2:
                    ok = bareDetailThenOpen(d) && ok;
                    break;
                default:
                    ok = detailScreenOpen(s) && ok;
                    break;
            }
        }
        ++turn;
        if (!ok) {
            state.SkipWithError("an open failed");
            break;
        }
        opens.bare.push_back(b);
        opens.bareDetail.push_back(d);
        opens.view.push_back(v);
        opens.screen.push_back(s);
        opens.screenRatios.push_back(s / d);
        state.SetIterationTime(b + d + v + s);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bench_support::Run run(argc, argv);
    const auto home = std::filesystem::temp_directory_path() /
                      ("tornivo-bench-videos-home-" + std::to_string(::getpid()));
    core::Paths::setHome(home);
    const core::PlatformContext platform;
    auto app = std::make_unique<AppContext>();
    avformat_network_init();
    core::Settings::shared().set("server", server().base());

    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("ScrollRecommendedGrid_1000Videos",
                                 ScrollRecommendedGrid_1000Videos)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(bench_support::minTime(2.0));
    benchmark::RegisterBenchmark("OpenVideoUntilReady_ScreenVsLibavformat",
                                 OpenVideoUntilReady_ScreenVsLibavformat)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(bench_support::minTime(4.0));
    const bool allRan = bench_support::runBenchmarks();
    benchmark::Shutdown();
    ui::Application::shared().reset();
    app.reset();

    const Seconds first = median(grids.firstScreens);
    const Seconds last = median(grids.lastScreens);
    const Seconds small = median(grids.small);
    std::printf("\nThe recommended grid, 1,000 videos scrolled top to bottom:\n");
    std::printf("  cells made %zu, at most %zu on the screen (target: on screen + 4) %s\n",
                grids.cellsMade, grids.mostOnScreen,
                bench_support::verdict(grids.cellsMade <= grids.mostOnScreen + 4));
    std::printf(
        "  a screen near the end vs near the start: %7.1f us vs %7.1f us, ratio %.3f "
        "(target <= 1.50) %s\n",
        last * 1e6, first * 1e6, first > 0 ? last / first : 0,
        bench_support::verdict(first > 0 && last / first <= 1.5));
    std::printf(
        "  a screen of 1,000 vs of 100 videos:        %7.1f us vs %7.1f us, ratio %.3f "
        "(target <= 1.50) %s\n",
        (first + last) / 2 * 1e6, small * 1e6, small > 0 ? (first + last) / 2 / small : 0,
        bench_support::verdict(small > 0 && (first + last) / 2 / small <= 1.5));

    const Seconds bare = median(opens.bare);
    const Seconds bareDetail = median(opens.bareDetail);
    const Seconds view = median(opens.view);
    const Seconds screen = median(opens.screen);
    const double screenRatio = median(opens.screenRatios);
    std::printf("Opening a video until ready, medians of %zu turns:\n", opens.bare.size());
    std::printf(
        "  player view vs open + find_stream_info:   %7.1f us vs %7.1f us, ratio %.3f "
        "(target <= 1.50) %s\n",
        view * 1e6, bare * 1e6, bare > 0 ? view / bare : 0,
        bench_support::verdict(bare > 0 && view / bare <= 1.5));
    std::printf(
        "  detail screen vs POST + open + probe:     %7.1f us vs %7.1f us, ratio %.3f "
        "(target <= 1.30) %s\n",
        screen * 1e6, bareDetail * 1e6, screenRatio,
        bench_support::verdict(screenRatio > 0 && screenRatio <= 1.3));
    std::printf(
        "    (the ratio is the median of the turns' ratios; for information, the screen\n"
        "    vs open + find_stream_info alone: ratio %.3f)\n",
        bare > 0 ? screen / bare : 0);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return bench_support::exitStatus(allRan);
}
