// Another user's centre, opened as a person opens it: the screen made and loaded, its record
// asked from a loopback server, the header filled, the avatar downloaded, decoded and blurred
// behind it. Each turn opens both sides of a pair back to back, in alternating order, so that a
// machine busy with other work slows both alike; the figures are medians of the turns.
//
// 1. A 4096 x 4096 avatar (a flat PNG of 74 KB, the largest picture the decoder takes)
//    against a 120 x 120 one, as the server's seeded avatars are:
//    - until the screen shows the user (name, chips and counts): target ratio at most 1.5;
//    - the main loop's own work (its thread's processor time) from the open until the blurred
//      background shows: target ratio at most 1.5, since the picture is decoded and blurred off
//      the loop;
//    - until the blurred background shows, against the small avatar's screen plus libpng
//      reading the large file's rows alone: target at most 1.5.
// 2. A record with 68,627 tags, no avatar: until the chips show, against the same request
//    through the app's HTTP client alone with its reply decoded (what the screen cannot avoid
//    waiting for; bench_http holds that client to bare libcurl): target at most 1.5. The open
//    with 3 tags is printed beside it.
// Peak resident memory above idle is printed for the large avatar's open and the 68,627 tags'.
//
// `--load` runs it all while one busy thread per core competes for the processor.
#include <benchmark/benchmark.h>
#include <png.h>
#include <setjmp.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "bench/LoopbackServer.h"
#include "bench/Memory.h"
#include "bench/Run.h"
#include "center/OtherUserCenterViewController.h"
#include "platform/core/Json.h"
#include "platform/core/Paths.h"
#include "platform/core/PlatformContext.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/net/HttpClient.h"
#include "platform/services/ImageCache.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "store/UserInfo.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = double;

constexpr double kTarget = 1.5;
constexpr const char* kName = "数控小李";

// The large avatar's side and the long record's tags. A short run's are smaller, and still past
// what the header shows (the avatar reduced to cover it, the chips cut with a count): at full
// size, making and opening them took most of a short run under the sanitizers.
double largeSide() {
    return bench_support::sized(4096.0, 1024.0);
}
int manyTags() {
    return bench_support::sized(68'627, 2'000);
}

Seconds since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Seconds threadCpu() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Seconds median(std::vector<Seconds> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string bytesOf(const std::vector<std::uint8_t>& data) {
    return {data.begin(), data.end()};
}

// A seeded member's kind of avatar: a disc on a plain ground.
std::string smallAvatar() {
    constexpr int kSide = 120;
    std::vector<std::uint8_t> rgba(size_t{kSide} * kSide * 4, 255);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const int dx = x - kSide / 2;
            const int dy = y - kSide / 2;
            auto* pixel = &rgba[(size_t(y) * kSide + size_t(x)) * 4];
            if (dx * dx + dy * dy < kSide * kSide / 5) {
                pixel[0] = 14;
                pixel[1] = 186;
                pixel[2] = 244;
            }
        }
    }
    return bytesOf(ui::Image::fromPixels(kSide, kSide, std::move(rgba))->pngData());
}

core::Json centreRecord(const std::string& avatar, int tags) {
    core::Json issues = core::Json::array();
    for (int i = 0; i < tags; ++i) {
        issues.push_back({{"isuId", 1 + i % 34}, {"isuName", "数控车床"}});
    }
    return {{"code", 200},
            {"msg", "OK"},
            {"data",
             {{"userCenterInfo",
               {{"userId", "42"},
                {"uName", kName},
                {"uIcon", avatar},
                {"uSex", 1},
                {"videoFolCount", 1},
                {"artFolCount", 2},
                {"folCount", 3}}},
              {"userIssues", std::move(issues)}}}};
}

// The loopback server of the whole run. The centre asked for "KIND-N" ("otherUId") names the
// avatar "/avatar/KIND-N.png", a new address each turn, so that every open downloads and decodes
// it as a first visit does; KIND "tags" has manyTags() tags and "few" 3, both without an avatar.
class Server {
  public:
    Server()
        : large_(bytesOf(ui::Image::filled({largeSide(), largeSide()}, ui::Color::rgb(14, 186, 244))
                             ->pngData())),
          small_(smallAvatar()),
          manyTags_(core::toCompactJson(centreRecord("", manyTags()))),
          fewTags_(core::toCompactJson(centreRecord("", 3))),
          loopback_([this](httplib::Server& http) {
              http.Post("/tornivoApp/api/User.php", [this](const httplib::Request& req,
                                                           httplib::Response& res) {
                  res.set_content(answer(req.get_param_value("otherUId")), "application/json");
              });
              http.Get(R"(/avatar/(large|small)-\d+\.png)", [this](const httplib::Request& req,
                                                                   httplib::Response& res) {
                  res.set_content(req.matches[1] == "large" ? large_ : small_, "image/png");
              });
          }) {}
    std::string base() const { return loopback_.url(""); }
    const std::string& largePng() const { return large_; }

  private:
    std::string answer(const std::string& who) const {
        if (who.starts_with("tags-")) {
            return manyTags_;
        }
        if (who.starts_with("few-")) {
            return fewTags_;
        }
        return core::toCompactJson(centreRecord(loopback_.url("/avatar/" + who + ".png"), 3));
    }

    std::string large_;
    std::string small_;
    std::string manyTags_;
    std::string fewTags_;
    bench_support::LoopbackServer loopback_;
};

Server& server() {
    static Server instance;
    return instance;
}

struct Open {
    Seconds shown = 0;     // the user on the screen
    Seconds complete = 0;  // the blurred background too (the shown time without an avatar)
    Seconds loopCpu = 0;   // the main thread's processor time until complete
    bool ok = false;
};

// Opens the centre of "KIND-N" until it shows the user and, with an avatar, its blurred
// background.
Open openCentre(const std::string& who, bool withAvatar) {
    auto& loop = core::RunLoop::main();
    loop.runUntil([&] { return loop.isIdle(); }, 10);
    svc::ImageCache::shared().clearMemory();
    Open open;
    const auto start = Clock::now();
    const Seconds cpuStart = threadCpu();
    auto screen = ui::make<OtherUserCenterViewController>();
    screen->setUseriD(who);
    screen->loadViewIfNeeded();
    const auto userShown = [&] {
        const auto& header = screen->tableHeaderView();
        return header && header->userNameLabel()->text() == kName && !header->chips().empty();
    };
    const auto backgroundShown = [&] {
        return !withAvatar || screen->tableHeaderView()->fitterImg()->image() != nullptr;
    };
    if (!loop.runUntil(userShown, 30)) {
        return open;
    }
    open.shown = since(start);
    open.ok = loop.runUntil(backgroundShown, 30);
    open.complete = since(start);
    open.loopCpu = threadCpu() - cpuStart;
    return open;
}

// ---- 1. the avatar ----

struct AvatarFigures {
    std::vector<Seconds> largeShown, smallShown, shownRatio;
    std::vector<Seconds> largeCpu, smallCpu, cpuRatio;
    std::vector<Seconds> largeComplete, smallComplete, barePng, completeRatio;
    double largePeakMiB = -1;
} avatars;

struct PngSource {
    const std::string* bytes;
    size_t at = 0;
};

void readFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->at + length > source->bytes->size()) {
        png_error(png, "truncated");
    }
    std::memcpy(out, source->bytes->data() + source->at, length);
    source->at += length;
}

// libpng reading every row of the picture as RGBA, one row kept at a time: what any use of
// its pixels costs at the least.
Seconds bareDecode(const std::string& bytes) {
    const auto start = Clock::now();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    PngSource source{&bytes};
    std::vector<std::uint8_t> row;
    bool read = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &source, readFromMemory);
        png_read_info(png, info);
        png_set_expand(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        row.resize(png_get_rowbytes(png, info));
        for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y) {
            png_read_row(png, row.data(), nullptr);
        }
        png_read_end(png, nullptr);
        read = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(row.data());
    if (!read) {
        throw std::runtime_error("libpng could not read the picture");
    }
    return since(start);
}

void OpenCentre_LargeVsSmallAvatar(benchmark::State& state) {
    int turn = 0;
    for (auto _ : state) {
        const std::string n = std::to_string(++turn);
        Open large;
        Open small;
        if (turn % 2 == 0) {
            large = openCentre("large-" + n, true);
            small = openCentre("small-" + n, true);
        } else {
            small = openCentre("small-" + n, true);
            large = openCentre("large-" + n, true);
        }
        const Seconds bare = bareDecode(server().largePng());
        if (!large.ok || !small.ok) {
            state.SkipWithError("an open failed");
            break;
        }
        avatars.largeShown.push_back(large.shown);
        avatars.smallShown.push_back(small.shown);
        avatars.shownRatio.push_back(large.shown / small.shown);
        avatars.largeCpu.push_back(large.loopCpu);
        avatars.smallCpu.push_back(small.loopCpu);
        avatars.cpuRatio.push_back(large.loopCpu / small.loopCpu);
        avatars.largeComplete.push_back(large.complete);
        avatars.smallComplete.push_back(small.complete);
        avatars.barePng.push_back(bare);
        avatars.completeRatio.push_back(large.complete / (small.complete + bare));
        state.SetIterationTime(large.complete + small.complete + bare);
    }
    state.counters["shown_ratio"] = median(avatars.shownRatio);
    state.counters["loop_cpu_ratio"] = median(avatars.cpuRatio);
    state.counters["complete_ratio"] = median(avatars.completeRatio);
}

// ---- 2. the tags ----

struct TagFigures {
    std::vector<Seconds> screen, alone, ratio, few;
    double peakMiB = -1;
} tags;

// The same request through the app's HTTP client alone, its reply decoded: what any screen of
// this record waits for.
Seconds requestAlone(const std::string& who) {
    auto request = net::Request::formPost(server().base() + "/tornivoApp/api/User.php",
                                          {{"type", "9"}, {"uId", "7"}, {"otherUId", who}});
    request.decodeJson = true;
    size_t tagCount = 0;
    bool done = false;
    const auto start = Clock::now();
    net::HttpClient::shared().send(std::move(request), [&](net::Result result) {
        const auto& json = result.response.json;
        if (result.ok() && json.is_object() && json.contains("data") &&
            json["data"].contains("userIssues")) {
            tagCount = json["data"]["userIssues"].size();
        }
        done = true;
    });
    core::RunLoop::main().runUntil([&] { return done; }, 30);
    const Seconds took = since(start);
    if (tagCount != static_cast<size_t>(manyTags())) {
        throw std::runtime_error("the request alone did not bring the tags");
    }
    return took;
}

void OpenCentre_ManyTagsVsTheRequestAlone(benchmark::State& state) {
    int turn = 0;
    for (auto _ : state) {
        const std::string who = "tags-" + std::to_string(++turn);
        Seconds alone = 0;
        Open screen;
        if (turn % 2 == 0) {
            alone = requestAlone(who);
            screen = openCentre(who, false);
        } else {
            screen = openCentre(who, false);
            alone = requestAlone(who);
        }
        const Open few = openCentre("few-" + std::to_string(turn), false);
        if (!screen.ok || !few.ok) {
            state.SkipWithError("an open failed");
            break;
        }
        tags.screen.push_back(screen.shown);
        tags.alone.push_back(alone);
        tags.ratio.push_back(screen.shown / alone);
        tags.few.push_back(few.shown);
        state.SetIterationTime(screen.shown + alone);
    }
    state.counters["ratio"] = median(tags.ratio);
}

// The peak resident size above the size before, in MiB, of opening that centre.
double peakAboveIdleMiB(const std::string& who, bool withAvatar) {
    svc::ImageCache::shared().clearMemory();
    bench_support::resetPeak();
    const long idle = bench_support::statusKiB("VmRSS");
    if (!openCentre(who, withAvatar).ok) {
        return -1;
    }
    return static_cast<double>(bench_support::statusKiB("VmHWM") - idle) / 1024;
}

const char* verdict(double ratio) {
    return bench_support::verdict(ratio > 0 && ratio <= kTarget);
}

}  // namespace

int main(int argc, char** argv) {
    const bench_support::Run run(argc, argv);
    const auto home = std::filesystem::temp_directory_path() /
                      ("tornivo-bench-centre-home-" + std::to_string(::getpid()));
    core::Paths::setHome(home);
    const core::PlatformContext platform;
    auto app = std::make_unique<AppContext>();
    core::Settings::shared().set("server", server().base());
    if (!UserInfo::shareInstance().userDataNeedUpdate(
            {{"userId", "7"}, {"uName", "老车工"}, {"uIcon", ""}, {"uSex", 1}, {"accessCode", "k"}},
            false)) {
        std::fprintf(stderr, "cannot store the signed-in user\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RegisterBenchmark("OpenCentre_LargeVsSmallAvatar", OpenCentre_LargeVsSmallAvatar)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(bench_support::iterations(25));
    benchmark::RegisterBenchmark("OpenCentre_ManyTagsVsTheRequestAlone",
                                 OpenCentre_ManyTagsVsTheRequestAlone)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(bench_support::iterations(31));
    // The peaks first, before the turns have left memory behind for the opens to reuse.
    avatars.largePeakMiB = peakAboveIdleMiB("large-0", true);
    tags.peakMiB = peakAboveIdleMiB("tags-0", false);
    const bool allRan = bench_support::runBenchmarks();
    benchmark::Shutdown();
    ui::Application::shared().reset();
    app.reset();

    const auto ms = [](const std::vector<Seconds>& values) { return median(values) * 1e3; };
    std::printf(
        "\nAnother user's centre, %.0f x %.0f avatar (%zu bytes) vs 120 x 120, medians "
        "of %zu turns:\n",
        largeSide(), largeSide(), server().largePng().size(), avatars.shownRatio.size());
    const double shown = median(avatars.shownRatio);
    std::printf(
        "  until the user shows:              %8.2f ms vs %8.2f ms, ratio %.3f "
        "(target <= %.2f) %s\n",
        ms(avatars.largeShown), ms(avatars.smallShown), shown, kTarget, verdict(shown));
    const double cpu = median(avatars.cpuRatio);
    std::printf(
        "  main loop's work until blurred:    %8.2f ms vs %8.2f ms, ratio %.3f "
        "(target <= %.2f) %s\n",
        ms(avatars.largeCpu), ms(avatars.smallCpu), cpu, kTarget, verdict(cpu));
    const double complete = median(avatars.completeRatio);
    std::printf(
        "  until the blurred background shows: %7.2f ms vs %8.2f ms small + %.2f ms "
        "libpng, ratio %.3f (target <= %.2f) %s\n",
        ms(avatars.largeComplete), ms(avatars.smallComplete), ms(avatars.barePng), complete,
        kTarget, verdict(complete));
    std::printf(
        "  peak resident above idle, large avatar's open: %.1f MiB (the picture whole is "
        "%.0f MiB)\n",
        avatars.largePeakMiB, largeSide() * largeSide() * 4 / 1048576);
    const double tagRatio = median(tags.ratio);
    std::printf("A record with %d tags, medians of %zu turns:\n", manyTags(), tags.ratio.size());
    std::printf(
        "  until the chips show vs the request alone: %7.2f ms vs %8.2f ms, ratio %.3f "
        "(target <= %.2f) %s\n",
        ms(tags.screen), ms(tags.alone), tagRatio, kTarget, verdict(tagRatio));
    std::printf("  (with 3 tags: %.2f ms); peak resident above idle: %.1f MiB\n", ms(tags.few),
                tags.peakMiB);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return bench_support::exitStatus(allRan);
}
