// The local server's lists at scale: every list, feed, detail, search and message operation the
// app sends, answered by a server on the demo data grown 300 times (bench/grow-demo-data.sql)
// against the same request to a server on the demo data, each request over HTTP as the app sends
// it. Each iteration asks both servers once, in alternating order, so that a machine busy with
// other work slows both alike; an operation's figure is the median of its pairs. Target: the grown
// data's time at most 3 times the demo data's, or under 1.5 ms.
//
// Then the banner while the post messages are read: its median time over 200 requests on the
// grown server while a client reads the demo account's post messages page after page, against the
// same with nothing else asked, as the median over turns that measure both. Target: at most 2
// times.
//
// Each must hold on an idle machine and with `--load` (one busy thread per core).
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/Run.h"
#include "devserver/Router.h"
#include "devserver/Server.h"
#include "devserver/Store.h"
#include "platform/core/Files.h"
#include "platform/core/Json.h"

namespace {

using Clock = std::chrono::steady_clock;
using Fields = httplib::Params;

// A short run grows the data three times: the same statements, on less.
int growth() {
    return bench_support::sized(300, 3);
}
constexpr double kRatioTarget = 3.0;
constexpr double kFastEnoughMs = 1.5;
constexpr double kBannerTarget = 2.0;
constexpr int kMessageReaders = 1;
constexpr int kBannerRequests = 200;
constexpr int kTurns = 15;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A client of one server signed in as the demo account, on a kept-alive connection. A sign-in
// retires the account's earlier access code, so every client of a server takes the first one's.
class Client {
  public:
    explicit Client(const devserver::Server& server, const Client* signedIn = nullptr)
        : http_(server.baseUrl()) {
        http_.set_keep_alive(true);
        http_.set_tcp_nodelay(true);
        http_.set_read_timeout(60, 0);
        if (signedIn) {
            code_ = signedIn->code_;
            id_ = signedIn->id_;
            return;
        }
        const auto reply = post(
            "Login.php", {{"type", "2"}, {"uMark", "13912345678"}, {"uPsd", "tornivo123"}}, false);
        code_ = reply["data"]["accessCode"].get<std::string>();
        id_ = reply["data"]["userId"].get<std::string>();
    }

    // The reply to one operation; a refusal stops the benchmark.
    core::Json post(const std::string& script, Fields fields, bool signedIn = true) {
        if (signedIn) {
            fields.emplace("access_code", code_);
            fields.emplace("uId", id_);
        }
        const auto result = http_.Post("/tornivoApp/api/" + script, fields);
        auto reply = result && result->status == 200
                         ? core::parseJson(result->body).value_or(nullptr)
                         : core::Json();
        if (!reply.is_object() || reply["code"] != 200) {
            throw std::runtime_error(script + " refused: " + (result ? result->body : "no reply"));
        }
        return reply;
    }
    // Milliseconds one operation took.
    double time(const std::string& script, const Fields& fields) {
        const auto start = Clock::now();
        post(script, fields);
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

  private:
    httplib::Client http_;
    std::string code_;
    std::string id_;
};

// The two servers: the demo data as seeded, and a copy of it grown.
struct World {
    std::filesystem::path root;
    std::unique_ptr<devserver::Server> demo;
    std::unique_ptr<devserver::Server> grown;

    World() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tornivo-bench-lists-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("no temporary folder");
        }
        root = pattern;
        const devserver::ServerOptions options{.echo = false,
                                               .passwordHashing = devserver::PasswordHashing::Fast};
        std::string error;
        auto seeding = options;
        seeding.dataDir = root / "demo";
        if (!devserver::Server::create(seeding, devserver::Router::builtIn(), error)) {
            throw std::runtime_error("the local server did not seed: " + error);
        }
        std::filesystem::copy(root / "demo", root / "grown",
                              std::filesystem::copy_options::recursive);
        grow(root / "grown");
        for (auto& [server, folder] : {std::pair(&demo, "demo"), std::pair(&grown, "grown")}) {
            auto serving = options;
            serving.dataDir = root / folder;
            *server = devserver::Server::create(serving, devserver::Router::builtIn(), error);
            if (!*server) {
                throw std::runtime_error("the local server did not start: " + error);
            }
        }
    }
    ~World() {
        demo.reset();
        grown.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    static void grow(const std::filesystem::path& folder) {
        const auto script = core::readFile(TORNIVO_GROW_DEMO_DATA);
        std::string error;
        const auto store = devserver::Store::open(folder, error);
        if (!script || !store) {
            throw std::runtime_error("cannot grow the data: " + error);
        }
        auto& db = store->db();
        sql::Transaction tx(db);
        if (!tx ||
            !db.executeScript("create temp table growth(factor); insert into growth values(" +
                              std::to_string(growth()) + ");") ||
            !db.executeScript(*script) || !tx.commit()) {
            throw std::runtime_error("cannot grow the data: " + db.lastErrorMessage());
        }
    }
};

World& world() {
    static World made;
    return made;
}

struct Operation {
    const char* name;
    const char* script;
    Fields fields;
};

std::vector<Operation> operations() {
    const Fields page = {{"timeFlg", "2099-12-31 23:59:59:000"}, {"offset", "0"}};
    const auto with = [&page](Fields more) {
        more.insert(page.begin(), page.end());
        return more;
    };
    // The seed's first post and video, and the machinist 螺纹王师傅, are the same on both.
    return {
        {"followers", "User.php", with({{"type", "6"}})},
        {"centre record", "User.php", {{"type", "9"}}},
        {"another user's centre record", "User.php", {{"type", "9"}, {"otherUId", "3"}}},
        {"browsing history", "User.php", with({{"type", "10"}})},
        {"subscribed uploaders", "User.php", with({{"type", "11"}})},
        {"video messages", "User.php", with({{"type", "12"}})},
        {"post messages", "User.php", with({{"type", "13"}})},
        {"own videos", "Video.php", with({{"type", "3"}})},
        {"recommended videos", "Video.php", {{"type", "5"}}},
        {"a category's videos", "Video.php", with({{"type", "6"}, {"vIsuId", "1"}})},
        {"video detail", "Video.php", {{"type", "9"}, {"vId", "1"}}},
        {"video comments", "Video.php", with({{"type", "12"}, {"vId", "1"}})},
        {"favourite videos", "Video.php", with({{"type", "13"}})},
        {"video search history", "Video.php", with({{"type", "17"}})},
        {"video search", "Video.php", with({{"type", "19"}, {"sechKeyword", "车外圆"}})},
        {"post detail", "Article.php", with({{"type", "7"}, {"artId", "1"}})},
        {"recommended posts", "Article.php", with({{"type", "10"}})},
        {"followed posts", "Article.php", with({{"type", "12"}})},
        {"post search history", "Article.php", with({{"type", "16"}})},
        {"post search", "Article.php", with({{"type", "18"}, {"sechKeyword", "外螺纹"}})},
        {"favourite comments", "Article.php", with({{"type", "19"}})},
        {"own posts", "Article.php", with({{"type", "22"}})},
        {"own comments", "Article.php", with({{"type", "23"}})},
        {"skill tags", "Issue.php", {{"type", "1"}}},
        {"banner", "Manage.php", {{"type", "3"}}},
    };
}

struct Figure {
    std::string name;
    double demoMs = 0;
    double grownMs = 0;
    double ratio = 0;
    bool met() const { return ratio <= kRatioTarget || grownMs < kFastEnoughMs; }
};
// The last run of each operation, in the table's order.
std::vector<Figure>& figures() {
    static std::vector<Figure> all;
    return all;
}
void keep(Figure figure) {
    auto& all = figures();
    const auto same = std::find_if(all.begin(), all.end(),
                                   [&](const Figure& kept) { return kept.name == figure.name; });
    if (same == all.end()) {
        all.push_back(std::move(figure));
    } else {
        *same = std::move(figure);
    }
}

Client& demoClient() {
    static Client client(*world().demo);
    return client;
}
Client& grownClient() {
    static Client client(*world().grown);
    return client;
}

void measureOperation(benchmark::State& state, const Operation& operation) {
    Client& demo = demoClient();
    Client& grown = grownClient();
    std::vector<double> demoMs;
    std::vector<double> grownMs;
    std::vector<double> ratios;
    bool grownFirst = false;
    for (auto _ : state) {
        double a = 0;
        double b = 0;
        if (grownFirst) {
            b = grown.time(operation.script, operation.fields);
            a = demo.time(operation.script, operation.fields);
        } else {
            a = demo.time(operation.script, operation.fields);
            b = grown.time(operation.script, operation.fields);
        }
        grownFirst = !grownFirst;
        demoMs.push_back(a);
        grownMs.push_back(b);
        ratios.push_back(b / a);
    }
    Figure figure{operation.name, median(demoMs), median(grownMs), median(ratios)};
    state.counters["demo_ms"] = figure.demoMs;
    state.counters["grown_ms"] = figure.grownMs;
    state.counters["ratio"] = figure.ratio;
    keep(figure);
}

// The banner's median time over kBannerRequests on the grown server.
double bannerMs(Client& client) {
    std::vector<double> times;
    for (int i = 0; i < bench_support::sized(kBannerRequests, 3); ++i) {
        times.push_back(client.time("Manage.php", {{"type", "3"}}));
    }
    return median(times);
}

struct BannerFigure {
    double idleMs = 0;
    double readMs = 0;
    double ratio = 0;
    long messagesRead = 0;
};
BannerFigure& bannerFigure() {
    static BannerFigure figure;
    return figure;
}

// Turns of the banner alone and the banner while kMessageReaders clients read the post messages,
// every page of them over and over, in alternating order.
void bannerWhileMessagesAreRead(benchmark::State& state) {
    const devserver::Server& server = *world().grown;
    Client& banner = grownClient();
    std::vector<double> idle;
    std::vector<double> read;
    std::vector<double> ratios;
    std::atomic<long> messagesRead = 0;
    const auto whileReading = [&] {
        std::atomic<bool> stop = false;
        std::vector<std::thread> readers;
        std::atomic<int> started = 0;
        for (int i = 0; i < kMessageReaders; ++i) {
            readers.emplace_back([&, i] {
                Client reader(server, &banner);
                ++started;
                for (int page = i; !stop; ++page) {
                    const auto reply =
                        reader.post("User.php", {{"type", "13"},
                                                 {"timeFlg", "2099-12-31 23:59:59:000"},
                                                 {"offset", std::to_string(page)}});
                    ++messagesRead;
                    if (reply["data"]["articlePushData"].empty()) {
                        page = -1;
                    }
                }
            });
        }
        while (started < kMessageReaders) {
            std::this_thread::yield();
        }
        const double ms = bannerMs(banner);
        stop = true;
        for (auto& reader : readers) {
            reader.join();
        }
        return ms;
    };
    bool readFirst = false;
    for (auto _ : state) {
        for (int turn = 0; turn < bench_support::turns(kTurns); ++turn) {
            double alone = 0;
            double beside = 0;
            if (readFirst) {
                beside = whileReading();
                alone = bannerMs(banner);
            } else {
                alone = bannerMs(banner);
                beside = whileReading();
            }
            readFirst = !readFirst;
            idle.push_back(alone);
            read.push_back(beside);
            ratios.push_back(beside / alone);
        }
    }
    bannerFigure() = {median(idle), median(read), median(ratios), messagesRead.load()};
    state.counters["idle_ms"] = bannerFigure().idleMs;
    state.counters["reading_ms"] = bannerFigure().readMs;
    state.counters["ratio"] = bannerFigure().ratio;
}

}  // namespace

int main(int argc, char** argv) {
    const bench_support::Run run(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    world();
    for (const auto& operation : operations()) {
        benchmark::RegisterBenchmark(
            (std::string("lists/") + operation.name).c_str(),
            [operation](benchmark::State& state) { measureOperation(state, operation); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(bench_support::minTime(0.5))
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("lists/banner while the post messages are read",
                                 bannerWhileMessagesAreRead)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    const bool allRan = bench_support::runBenchmarks();
    benchmark::Shutdown();

    std::printf(
        "\nthe demo data grown %d times against the demo data, median of paired requests "
        "(target: at most %.0f times, or under %.1f ms):\n",
        growth(), kRatioTarget, kFastEnoughMs);
    bool allMet = true;
    for (const auto& figure : figures()) {
        std::printf("  %-30s demo %6.3f ms   grown %6.3f ms   ratio %5.2f   %s\n",
                    figure.name.c_str(), figure.demoMs, figure.grownMs, figure.ratio,
                    bench_support::verdict(figure.met()));
        allMet = allMet && figure.met();
    }
    const auto& banner = bannerFigure();
    std::printf(
        "the banner on the grown data while %d client(s) read the post messages "
        "(%ld pages read), against alone, median of %d turns (target at most %.1f):\n"
        "  alone %.3f ms   while read %.3f ms   ratio %.2f   %s\n",
        kMessageReaders, banner.messagesRead, bench_support::turns(kTurns), kBannerTarget,
        banner.idleMs, banner.readMs, banner.ratio,
        bench_support::verdict(banner.ratio <= kBannerTarget));
    allMet = allMet && banner.ratio <= kBannerTarget;
    std::printf("every figure within its target: %s\n", bench_support::verdict(allMet));
    return bench_support::exitStatus(allRan);
}
