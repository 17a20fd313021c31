// Laying out the forum's recommended list: the local server's reply for 1,000 posts (seeded into
// a fresh data folder and listed by the server's own code) decoded, turned into post records and
// every row measured, against decoding the same reply with nlohmann-json alone. Each iteration
// runs both sides back to back, in alternating order, so that a machine busy with other work
// slows both alike; the ratio is the median of the iterations' ratios, printed at the end with
// the number of cells the list makes while it is scrolled from its top to its end.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "bench/Run.h"
#include "devserver/Files.h"
#include "devserver/Forum.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Server.h"
#include "devserver/Store.h"
#include "forum/ExchangeModel.h"
#include "forum/ForumRequest.h"
#include "forum/PostList.h"
#include "forum/UserSubjectTableCell.h"
#include "platform/core/Json.h"
#include "platform/core/PlatformContext.h"
#include "platform/ui/TableView.h"
#include "protocol/Replies.h"
#include "protocol/ReplyWriting.h"

namespace {

// A short run's list is a tenth as long, still many screens: scrolling the full one through
// its table took most of a short run under the sanitizers.
int posts() {
    return bench_support::sized(1'000, 100);
}
constexpr double kTarget = 3.0;

const char* const kTitles[] = {
    "车M24×2外螺纹，进刀方法对比",        "Tr40×6梯形螺纹，十二刀车成",
    "细长阶梯轴的装夹：一夹一顶",         "G71粗车阶梯轴的几个要点",
    "第一次自己磨车刀，切屑成这样正常吗", "用宏程序车椭圆的思路",
    "加工中心换刀后，对刀要查这三样",     "一台老车床的翻新",
};
const char* const kBodies[] = {
    "不少新手车螺纹直接径向进刀，两侧刃同时切削，容易扎刀、振纹。推荐斜进法：沿一侧牙侧进给。",
    "梯形螺纹牙深大，一刀车不下来。下面是我车Tr40×6的分层办法，每刀的切深逐渐加大，最后修两侧。"
    "车完用三针测中径，中径合格再检查牙型角和螺距。",
    "长径比超过10的轴，光用卡盘夹一头，车到另一头就让刀了。",
    "G71里的精车余量U、W别写反了；循环起点要在毛坯外面；精加工程序段第一句只能有X向移动。"
    "按这三条检查，大部分报警都能避开。循环结束后记得取消刀补再退刀。",
};

std::filesystem::path& tempFolder() {
    static std::filesystem::path folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tornivo-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// The local server's type 10 reply for posts() posts, as the app receives it: a fresh data folder
// seeded as on a first start, posts() more posts (some with pictures in their text), and the list
// made by the server's own code in one page.
const std::string& reply() {
    static const std::string text = [] {
        std::string error;
        auto server =
            devserver::Server::create({.dataDir = tempFolder() / "data",
                                       .echo = false,
                                       .passwordHashing = devserver::PasswordHashing::Fast},
                                      devserver::Router::builtIn(), error);
        if (!server) {
            throw std::runtime_error("cannot start the local server: " + error);
        }
        auto& services = server->services();
        auto& store = services.store;
        const std::vector<std::uint8_t> grey(64 * 48 * 3, 128);
        const auto picture = devserver::storeFile(store, "posts", "bench", "png",
                                                  devserver::encodePng(64, 48, grey));
        sql::Transaction tx(store.db());
        for (int i = 0; i < posts(); ++i) {
            devserver::forum::NewPost post{.userId = 1 + i % 5,
                                           .title = kTitles[i % std::size(kTitles)],
                                           .content = kBodies[i % std::size(kBodies)],
                                           .tags = {1 + i % 30},
                                           .createdAt = services.now() - i * 60.0};
            for (int p = 0; p < i % 4 && picture; ++p) {
                const std::string name = "图片" + std::to_string(p);
                post.content += name;
                post.pictures.emplace_back(name, *picture);
            }
            if (!devserver::forum::createPost(store, post)) {
                throw std::runtime_error("cannot store the posts");
            }
        }
        if (!tx.commit()) {
            throw std::runtime_error("cannot store the posts");
        }
        devserver::Request request("Article.php", {}, {}, services, "http://127.0.0.1:8080");
        return core::toCompactJson(protocol::okReply(protocol::article::Posts{
            .articles = devserver::forum::postList(request, 1, {.page = 0, .pageSize = posts()})}));
    }();
    return text;
}

// The list's records, as the request layer and the list read them from the reply's text.
forum::PostRecords postRecords(const std::string& text) {
    return forum::postsOf(protocol::readData<protocol::Reply<protocol::article::kRecommended>>(
        core::Json::parse(text)));
}

// What the list does with the reply: decode, records, every row's height.
double layOut(const std::string& text) {
    const auto posts = postRecords(text);
    double height = 0;
    for (const auto& post : posts) {
        height += UserSubjectTableCell::calcCellHeight(*post);
    }
    return height;
}

double decodeOnly(const std::string& text) {
    const auto decoded = core::Json::parse(text);
    return static_cast<double>(decoded["data"]["articles"].size());
}

double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double millisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

struct Pairs {
    std::vector<double> bare, list, ratio;
};
Pairs& results() {
    static Pairs pairs;
    return pairs;
}

void recommendedList(benchmark::State& state) {
    const std::string& text = reply();
    Pairs pairs;
    bool listFirst = false;
    for (auto _ : state) {
        double bare = 0;
        double list = 0;
        if (listFirst) {
            list = millisecondsOf([&] { benchmark::DoNotOptimize(layOut(text)); });
            bare = millisecondsOf([&] { benchmark::DoNotOptimize(decodeOnly(text)); });
        } else {
            bare = millisecondsOf([&] { benchmark::DoNotOptimize(decodeOnly(text)); });
            list = millisecondsOf([&] { benchmark::DoNotOptimize(layOut(text)); });
        }
        listFirst = !listFirst;
        pairs.bare.push_back(bare);
        pairs.list.push_back(list);
        pairs.ratio.push_back(list / bare);
    }
    state.counters["decode_ms"] = median(pairs.bare);
    state.counters["list_ms"] = median(pairs.list);
    state.counters["ratio"] = median(pairs.ratio);
    results() = std::move(pairs);
}

// The list's table over the records, scrolled from top to end a screen's third at a time:
// the cells it makes.
class Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
  public:
    explicit Rows(forum::PostRecords records) : records_(std::move(records)) {}
    int numberOfRowsInSection(ui::TableView&, int) override {
        return static_cast<int>(records_.size());
    }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             ui::IndexPath indexPath) override {
        auto cell = forum::postCell(table, nullptr, *records_[static_cast<size_t>(indexPath.row)]);
        made_.insert(cell.get());
        return cell;
    }
    std::optional<double> heightForRowAtIndexPath(ui::TableView&,
                                                  ui::IndexPath indexPath) override {
        return UserSubjectTableCell::calcCellHeight(*records_[static_cast<size_t>(indexPath.row)]);
    }
    size_t made() const { return made_.size(); }

  private:
    forum::PostRecords records_;
    std::set<const void*> made_;
};

struct Scrolled {
    size_t rows = 0;
    size_t cellsMade = 0;
    size_t mostOnScreen = 0;
};
Scrolled& scrolled() {
    static Scrolled result;
    return result;
}

void scrollList(benchmark::State& state) {
    auto records = postRecords(reply());
    const size_t rows = records.size();
    for (auto _ : state) {
        auto source = std::make_shared<Rows>(records);
        auto table = ui::make<ui::TableView>(ui::Rect{0, 0, 375, 554});
        table->setDataSource(source);
        table->setDelegate(source);
        table->layoutIfNeeded();
        size_t most = table->visibleCells().size();
        const double end = table->contentSize().height - table->frame().height();
        for (double y = 0; y <= end; y += 185) {
            table->setContentOffset({0, y});
            table->layoutIfNeeded();
            most = std::max(most, table->visibleCells().size());
        }
        scrolled() = {rows, source->made(), most};
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bench_support::Run run(argc, argv);
    const core::PlatformContext platform;
    const AppContext app;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const std::string count = std::to_string(posts());
    benchmark::RegisterBenchmark(("forum/recommended-" + count).c_str(), recommendedList)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(bench_support::minTime(2.0))
        ->UseRealTime();
    benchmark::RegisterBenchmark(("forum/scroll-" + count).c_str(), scrollList)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(bench_support::iterations(3));
    const bool allRan = bench_support::runBenchmarks();
    benchmark::Shutdown();

    const auto& pairs = results();
    const double ratio = median(pairs.ratio);
    std::printf(
        "\nrecommended list of %d posts, decode + records + row heights over decode alone, "
        "median of %zu paired runs (target at most %.1f):\n  ratio %.3f   decode %.3f ms   "
        "list %.3f ms   %s\n",
        posts(), pairs.ratio.size(), kTarget, ratio, median(pairs.bare), median(pairs.list),
        bench_support::verdict(ratio <= kTarget));
    const auto& scroll = scrolled();
    std::printf(
        "scrolling %zu rows top to end: %zu cells made, at most %zu on screen at once "
        "(target: on screen + 1) %s\n",
        scroll.rows, scroll.cellsMade, scroll.mostOnScreen,
        bench_support::verdict(scroll.cellsMade <= scroll.mostOnScreen + 1));
    std::error_code ignored;
    std::filesystem::remove_all(tempFolder(), ignored);
    return bench_support::exitStatus(allRan);
}
