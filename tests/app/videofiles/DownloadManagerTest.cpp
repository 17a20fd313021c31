// The download engine against the recording fake server and a server of raw replies: ranges and
// resumes, the answers a resume may get, pause and resume, deletion, the archive across a
// restart, hostile addresses, and the size, speed and time texts.
#include "video/download/DownloadManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>

#include "CacheFiles.h"
#include "ScriptedHttpServer.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "support/FakeServer.h"
#include "support/Harness.h"

namespace videofiles_test {
namespace {

// Reduces records to their addresses, in order, so a whole list can be checked with one EXPECT_EQ
// against a vector of strings.
std::vector<std::string> urlsOf(const std::vector<DownloadModel>& models) {
    std::vector<std::string> urls;
    for (const auto& model : models) {
        urls.push_back(model.url);
    }
    return urls;
}

// What a record's callbacks heard.
struct Heard {
    // One progress call's arguments as the engine passed them: the fraction written, then the
    // speed, time-left, written and total texts.
    struct Progress {
        double fraction;
        std::string speed, remaining, written, total;
    };
    std::vector<DownloadState> states;
    std::vector<Progress> progress;

    // The returned callback passes each state to `also` first and only then appends it. This lets
    // a test inspect the engine at the moment a state is reported. It captures `this`, so the
    // Heard must outlive every task given the block.
    DownloadStateBlock stateBlock(std::function<void(DownloadState)> also = {}) {
        return [this, also = std::move(also)](DownloadState state) {
            if (also) {
                also(state);
            }
            states.push_back(state);
        };
    }
    // Keeps every progress call in order, so a test can count the calls or read the last one.
    DownloadProgressBlock progressBlock() {
        return [this](double fraction, const std::string& speed, const std::string& remaining,
                      const std::string& written, const std::string& total) {
            progress.push_back({fraction, speed, remaining, written, total});
        };
    }
    std::vector<DownloadState> statesNow() const { return states; }
    // True if the state was reported at any point, not only as the latest.
    bool heard(DownloadState state) const {
        const auto now = statesNow();
        return std::find(now.begin(), now.end(), state) != now.end();
    }
    // Empty before the first progress call, so callers check it before dereferencing.
    std::optional<Progress> lastProgress() const {
        return progress.empty() ? std::nullopt : std::optional(progress.back());
    }
};

// Each test gets its own fake server and recorder against the one shared engine. The destructor
// resets that engine so that tasks, records and settings don't reach the next test.
class Engine : public testing_support::HarnessTest {
  protected:
    // The engine of the app context current now (a test may have relaunched the app).
    ~Engine() override { DownloadManager::sharedInstance().reset(); }

    // Fixed video id "12", isid "3" and cover address, with both callbacks feeding `heard`. A call
    // on an address that is already running pauses it, and a further call resumes it (see the
    // pause test).
    void download(const std::string& url, std::string title = "车外圆") {
        engine.download(url, "12", core::Json("3"), title, "http://127.0.0.1/cover.png",
                        heard.progressBlock(), heard.stateBlock());
    }
    // Runs the harness until the state has been heard at least once; returns false if it never
    // comes.
    bool waitFor(DownloadState state) {
        return eventually([&] { return heard.heard(state); });
    }
    // The end of a task that reports nothing: the engine lets the task go.
    bool waitForNoTask(const std::string& url) {
        return harness.runUntil(
            [&] { return engine.taskState(url) == DownloadManager::TaskState::None; });
    }

    // Bound once at construction; a test that relaunches the app reads sharedInstance() again
    // rather than using this reference.
    DownloadManager& engine = DownloadManager::sharedInstance();
    testing_support::FakeServer server;
    Heard heard;
};

TEST_F(Engine, AFirstDownloadAsksFromByteZeroAndIsFinishedBeforeCompletedIsReported) {
    const std::string bytes = pattern(300'000);
    server.serveBytes("/v/a.mp4", bytes, "video/mp4");
    const std::string url = server.url("/v/a.mp4");
    bool finishedWhenReported = false;
    // Called directly to pass no progress block and a numeric isid; the finished record still
    // reads "3". The extra state hook checks that the address is already in downloadedArray when
    // Completed is reported.
    engine.download(url, "12", core::Json(3), "车外圆", "http://127.0.0.1/cover.png", {},
                    heard.stateBlock([&](DownloadState state) {
                        if (state == DownloadState::Completed) {
                            finishedWhenReported =
                                urlsOf(engine.downloadedArray()) == std::vector<std::string>{url};
                        }
                    }));
    // Start is reported synchronously, before any byte arrives.
    EXPECT_EQ(heard.statesNow(), std::vector{DownloadState::Start});
    EXPECT_EQ(engine.taskState(url), DownloadManager::TaskState::Running);
    ASSERT_EQ(engine.downloadingArray().size(), 1u);

    ASSERT_TRUE(waitFor(DownloadState::Completed));
    EXPECT_TRUE(finishedWhenReported);
    // With nothing on disk, the request asks from byte 0.
    EXPECT_EQ(server.lastRequest().header("Range"), "bytes=0-");
    EXPECT_EQ(contents(fileOf(url)), bytes);
    EXPECT_TRUE(engine.isCompletion(url));
    EXPECT_TRUE(engine.downloadingArray().empty());
    const auto finished = engine.downloadedArray();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].vID, "12");
    EXPECT_EQ(finished[0].isid, "3");
    EXPECT_EQ(finished[0].fileTitle, "车外圆");
    EXPECT_EQ(finished[0].videoAvatarURL, "http://127.0.0.1/cover.png");
    EXPECT_EQ(finished[0].totalLength, 300'000);
    // 300,000 / 1024 = 292.97: sizes use 1024-based units with two decimals.
    EXPECT_EQ(finished[0].totalSize, "292.97 KB");
    EXPECT_EQ(finished[0].fileName, fileOf(url).filename().string());
    // The record also reaches the archive on disk, read back through the static loader.
    const auto archived = DownloadManager::getSessionModels();
    ASSERT_TRUE(archived && archived->size() == 1u);
    EXPECT_EQ((*archived)[0].totalLength, 300'000);
    EXPECT_TRUE(waitForNoTask(url));

    // Asked again: complete at once, nothing sent.
    const size_t sent = server.requestCount();
    // The file is complete, so Completed comes at once. The run and the quiet wait give any stray
    // request time to show up in the count.
    download(url);
    EXPECT_EQ(heard.statesNow().back(), DownloadState::Completed);
    harness.runFor(0.5);
    ASSERT_TRUE(harness.runUntilQuiet(server));
    EXPECT_EQ(server.requestCount(), sent);
}

TEST_F(Engine, AResumeAsksForTheRestAndAppendsItToTheBytesOnDisk) {
    const std::string bytes = pattern(5'000'000, 2);
    server.serveBytes("/v/long.mp4", bytes, "video/mp4");
    const std::string url = server.url("/v/long.mp4");
    // An earlier run wrote the first 1,000,000 bytes and the record.
    writeFile(fileOf(url), std::string_view(bytes).substr(0, 1'000'000));
    // The saved record has a total of 0 (unknown), so the 5,000,000 must come from the resume
    // reply.
    ASSERT_TRUE(DownloadManager::save({recordOf(url, 0, "螺纹")}));
    // Reset so the engine starts from the saved archive and the partial file; the kept title shows
    // the record was read.
    engine.reset();

    download(url, "another title");
    harness.clock().advance(2);  // the whole rest arrives two seconds after the request
    ASSERT_TRUE(waitFor(DownloadState::Completed));
    EXPECT_EQ(server.lastRequest().header("Range"), "bytes=1000000-");
    EXPECT_EQ(engine.fileTotalLength(url), 5'000'000);
    const auto finished = engine.downloadedArray();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].totalSize, "4.77 MB");
    EXPECT_EQ(finished[0].fileTitle, "螺纹") << "the record keeps what it had";
    EXPECT_EQ(contents(fileOf(url)), bytes);
    // The speed counts this task's 4,000,000 bytes over its two seconds, not the bytes of the
    // earlier run.
    const auto last = heard.lastProgress();
    ASSERT_TRUE(last);
    EXPECT_DOUBLE_EQ(last->fraction, 1.0);
    // 4,000,000 bytes over 2 s is 2,000,000 B/s, and / 1,048,576 that is 1.907, shown as 1.91.
    // Counting all 5,000,000 bytes would give 2.38.
    EXPECT_EQ(last->speed, "1.91MB/s");
    // Nothing remains, so the time-left text is empty rather than zero seconds.
    EXPECT_EQ(last->remaining, "");
    EXPECT_EQ(last->written, "4.77 MB");
    EXPECT_EQ(last->total, "4.77 MB");
}

TEST_F(Engine, ProgressReportsTheShareWrittenTheSpeedAndTheTimeLeft) {
    const std::string bytes = pattern(1'000'000, 3);
    // 100,000 bytes arrive at once; the rest waits.
    server.serveStalling("/v/slow.mp4", bytes, 100'000);
    const std::string url = server.url("/v/slow.mp4");
    download(url);
    // Ten fake seconds pass before the first chunk is counted, which fixes the speed below.
    harness.clock().advance(10);
    ASSERT_TRUE(eventually([&] {
        const auto last = heard.lastProgress();
        // 100,000 bytes is 97.66 KB at 1024 bytes a KB.
        return last && last->written == "97.66 KB";
    }));
    const auto last = heard.lastProgress();
    EXPECT_DOUBLE_EQ(last->fraction, 0.1);
    // 100,000 bytes in 10 s is 10,000 B/s, which is 9.77 KB/s.
    EXPECT_EQ(last->speed, "9.77KB/s");
    EXPECT_EQ(last->remaining, "1 分 30 秒");  // 900,000 bytes at 10,000 a second
    // 1,000,000 / 1024 = 976.56.
    EXPECT_EQ(last->total, "976.56 KB");
    // Sends the held 900,000 bytes so the task can finish.
    server.releaseHeld();
    ASSERT_TRUE(waitFor(DownloadState::Completed));
    EXPECT_EQ(contents(fileOf(url)), bytes);
}

TEST_F(Engine, ProgressIsToldAtMostTenTimesASecondAndOnceMoreAtTheEnd) {
    // About sixty pieces in a third of a second of real time.
    const std::string bytes = pattern(1'000'000, 15);
    // 16,384-byte pieces every 5 ms: 1,000,000 / 16,384 is about 61 pieces over about 0.3 s.
    server.serveSlowly("/v/rate.mp4", bytes, 16 << 10, 0.005);
    const std::string url = server.url("/v/rate.mp4");
    // The pieces are paced in real time, so the report rate is measured against the steady clock,
    // not the harness clock.
    const auto start = std::chrono::steady_clock::now();
    download(url);
    harness.clock().advance(1);
    ASSERT_TRUE(waitFor(DownloadState::Completed));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Ten reports per real second, with two spare for the first report and the one at the end.
    EXPECT_LE(static_cast<double>(heard.progress.size()), seconds * 10 + 2);
    ASSERT_FALSE(heard.progress.empty());
    // The last report must carry 1.0: the end is told even when it falls within a tenth of a
    // second of the previous report.
    EXPECT_DOUBLE_EQ(heard.progress.back().fraction, 1.0);
}

TEST_F(Engine, OnlyARangeThatContinuesTheFileIsAppendedAndOtherAnswersWriteNothing) {
    ScriptedHttpServer raw;
    const std::string onDisk = pattern(1000, 4);
    const std::string body = pattern(600, 5);
    const std::string whole = pattern(1500, 6);
    struct Case {
        const char* name;
        std::string reply;
        std::optional<std::string> file;  // what the file then holds; none: as it was
        DownloadState state;
    };
    // Appends Content-Length and the blank line that ends the head.
    const auto head = [](const std::string& lines, size_t length) {
        return lines + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
    };
    // Every case starts from 1000 bytes on disk, so the request asks bytes=1000-. A 206 whose
    // Content-Range starts at 1000 appends, and a 200 replaces the file with its whole body. Every
    // other answer leaves the disk as it was and fails.
    const Case cases[] = {
        {"206 from the bytes on disk",
         head("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1000-1599/1600\r\n", 600) +
             body,
         onDisk + body, DownloadState::Completed},
        {"206 from elsewhere",
         head("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-599/1600\r\n", 600) + body,
         std::nullopt, DownloadState::Failed},
        {"206 without a range", head("HTTP/1.1 206 Partial Content\r\n", 600) + body, std::nullopt,
         DownloadState::Failed},
        {"200: the whole file again", head("HTTP/1.1 200 OK\r\n", 1500) + whole, whole,
         DownloadState::Completed},
        {"404", head("HTTP/1.1 404 Not Found\r\n", 9) + "not found", std::nullopt,
         DownloadState::Failed},
        {"416", head("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */1000\r\n", 0),
         std::nullopt, DownloadState::Failed},
        {"204", "HTTP/1.1 204 No Content\r\n\r\n", std::nullopt, DownloadState::Failed},
    };
    // A fresh address per case, so no file or record carries over between cases.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string url = raw.url("/v/case" + std::to_string(n++) + ".mp4");
        writeFile(fileOf(url), onDisk);
        // Queued for the next connection, which this case's download makes.
        raw.reply(c.reply);
        Heard caseHeard;
        engine.download(url, "12", core::Json("3"), "t", "", {}, caseHeard.stateBlock());
        ASSERT_TRUE(eventually([&] { return caseHeard.heard(c.state); }));
        // requests() holds raw request heads, so the Range line is matched as text with its CRLF.
        EXPECT_NE(raw.requests().back().find("Range: bytes=1000-\r\n"), std::string::npos);
        EXPECT_EQ(contents(fileOf(url)), c.file.value_or(onDisk));
        EXPECT_EQ(engine.isCompletion(url), c.state == DownloadState::Completed);
        // A failed task stays in the unfinished list exactly once; a completed one leaves it.
        const auto unfinished = urlsOf(engine.downloadingArray());
        EXPECT_EQ(std::count(unfinished.begin(), unfinished.end(), url),
                  c.state == DownloadState::Failed ? 1 : 0);
        // The task must be gone before the next case queues its reply.
        ASSERT_TRUE(waitForNoTask(url));
    }
}

TEST_F(Engine, AReplyPassingTheLengthItAnnouncedIsCutAndKeepsNoneOfItsBytes) {
    ScriptedHttpServer raw;
    const std::string onDisk = pattern(1000, 13);
    const std::string more = pattern(5000, 14);
    // The bound for bodies with no length to check against; the reset at the end restores the
    // default.
    engine.setUnannouncedLengthLimit(3000);
    struct Case {
        const char* name;
        std::string onDisk;
        std::string reply;                   // each ends by closing the connection
        std::string file;                    // what the file then holds
        std::optional<DownloadState> state;  // what the task ends with; none: it tells no end
        std::int64_t announced = 0;          // the size the video's details give
    };
    // A body that goes past its Content-Range, its Content-Length, the details' size or the
    // 3000-byte bound fails, and the file keeps none of it: a resumed case keeps only the 1000
    // bytes already there, and a 200 past the bound leaves an empty file even over bytes on disk.
    // A 200 of no length that stays within the details' size or the bound is written but never
    // tells an end.
    const Case cases[] = {
        {"200 of no length past the size the details give, within the bound", "",
         "HTTP/1.1 200 OK\r\n\r\n" + more.substr(0, 2500), "", DownloadState::Failed, 2000},
        {"200 of no length within the size the details give", "",
         "HTTP/1.1 200 OK\r\n\r\n" + more.substr(0, 2000), more.substr(0, 2000), std::nullopt,
         2000},
        {"206 whose range ends long before its body", "",
         "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-99/100\r\n\r\n" + more, "",
         DownloadState::Failed},
        {"206 resuming, whose body passes its range", onDisk,
         "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1000-1099/1100\r\n\r\n" + more,
         onDisk, DownloadState::Failed},
        {"206 whose length passes its range", "",
         "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-99/5000\r\n"
         "Content-Length: 5000\r\n\r\n" +
             more,
         "", DownloadState::Failed},
        {"200 of no length past the bound", onDisk, "HTTP/1.1 200 OK\r\n\r\n" + more, "",
         DownloadState::Failed},
        {"200 of no length within the bound", "", "HTTP/1.1 200 OK\r\n\r\n" + more.substr(0, 3000),
         more.substr(0, 3000), std::nullopt},
        {"206 that ends where its range does", "",
         "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-99/100\r\n\r\n" +
             more.substr(0, 100),
         more.substr(0, 100), DownloadState::Completed},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string url = raw.url("/v/bound" + std::to_string(n++) + ".mp4");
        // Only cases with bytes on disk send a Range; the rest start from nothing.
        if (!c.onDisk.empty()) {
            writeFile(fileOf(url), c.onDisk);
        }
        raw.reply(c.reply);
        Heard caseHeard;
        // 0 (the default) is the case where the details give no size, leaving only the bound.
        engine.announceLength(url, c.announced);
        engine.download(url, "12", core::Json("3"), "t", "", {}, caseHeard.stateBlock());
        // Cases with no end state are waited on only until the task is let go.
        if (c.state) {
            ASSERT_TRUE(eventually([&] { return caseHeard.heard(*c.state); }));
        }
        ASSERT_TRUE(waitForNoTask(url));
        EXPECT_EQ(contents(fileOf(url)), c.file);
        EXPECT_EQ(engine.isCompletion(url), c.state == DownloadState::Completed);
        // An empty optional also compares unequal to Completed, so cases with no end are checked
        // never to report it.
        if (c.state != DownloadState::Completed) {
            EXPECT_FALSE(caseHeard.heard(DownloadState::Completed));
        }
    }
    engine.reset();
    // Reset also returns the bound to its default, so later tests see it unchanged.
    EXPECT_EQ(engine.unannouncedLengthLimit(), DownloadManager::kDefaultUnannouncedLengthLimit);
}

TEST_F(Engine, ATransferCutShortKeepsItsBytesAndTheNextRequestResumesFromThem) {
    ScriptedHttpServer raw;
    const std::string whole = pattern(1000, 7);
    const std::string url = raw.url("/v/cut.mp4");
    // Announces 1000 bytes, sends 400 and closes.
    raw.reply("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + whole.substr(0, 400));
    download(url);
    ASSERT_TRUE(waitFor(DownloadState::Failed));
    ASSERT_TRUE(waitForNoTask(url));
    // A transfer cut short keeps what it got, unlike a body that passes its length.
    EXPECT_EQ(contents(fileOf(url)), whole.substr(0, 400));
    EXPECT_EQ(urlsOf(engine.downloadingArray()), std::vector<std::string>{url});
    // The announced length was kept, so progress is 400 / 1000 = 0.4.
    EXPECT_EQ(engine.fileTotalLength(url), 1000);
    EXPECT_DOUBLE_EQ(engine.progress(url), 0.4);

    raw.reply(
        "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 400-999/1000\r\n"
        "Content-Length: 600\r\n\r\n" +
        whole.substr(400));
    download(url);
    ASSERT_TRUE(waitFor(DownloadState::Completed));
    EXPECT_NE(raw.requests().back().find("Range: bytes=400-\r\n"), std::string::npos);
    EXPECT_EQ(contents(fileOf(url)), whole);
    EXPECT_EQ(urlsOf(engine.downloadedArray()), std::vector<std::string>{url});
}

TEST_F(Engine, AFileOfUnknownLengthShowsNoProgressAndIsNeverComplete) {
    ScriptedHttpServer raw;
    const std::string url = raw.url("/v/stream.mp4");
    // No Content-Length: the body ends only when the connection closes.
    raw.reply("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + pattern(5000, 8));
    download(url);
    harness.clock().advance(1);
    ASSERT_TRUE(waitForNoTask(url));
    harness.runFor(0.1);
    EXPECT_EQ(heard.statesNow(), (std::vector{DownloadState::Start, DownloadState::Start}))
        << "one chunk, and no report at its end";
    ASSERT_TRUE(heard.lastProgress());
    // The fraction stays 0 while the total is unknown.
    EXPECT_EQ(heard.lastProgress()->fraction, 0.0);
    EXPECT_EQ(heard.lastProgress()->remaining, "");
    EXPECT_FALSE(engine.isCompletion(url));
    EXPECT_EQ(engine.progress(url), 0.0);
    // With no total it can never count as complete, so it stays unfinished.
    EXPECT_EQ(urlsOf(engine.downloadingArray()), std::vector<std::string>{url});
}

TEST_F(Engine, RepeatedRequestsPauseAndResumeTheTaskFromTheBytesOnDisk) {
    const std::string bytes = pattern(400'000, 9);
    // Sends 50,000 bytes, then holds the rest until releaseHeld().
    server.serveStalling("/v/p.mp4", bytes, 50'000);
    const std::string url = server.url("/v/p.mp4");
    download(url);
    // Waits on the size on disk, since the resume range is taken from it.
    ASSERT_TRUE(eventually([&] {
        std::error_code error;
        return std::filesystem::file_size(fileOf(url), error) == 50'000;
    }));
    // The second call on a running address pauses it, and the state is reported synchronously.
    download(url);
    EXPECT_EQ(heard.statesNow().back(), DownloadState::Suspended);
    EXPECT_EQ(engine.taskState(url), DownloadManager::TaskState::Suspended);
    EXPECT_EQ(engine.currentDownloads(), std::vector<std::string>{url}) << "still registered";
    // A third call resumes with a new request from the 50,000 bytes on disk.
    download(url);
    EXPECT_EQ(heard.statesNow().back(), DownloadState::Start);
    EXPECT_EQ(engine.taskState(url), DownloadManager::TaskState::Running);
    // Pausing only after the second request has reached the server makes sure that request is
    // counted.
    ASSERT_TRUE(server.waitForRequests(2));
    // handle() on a running task suspends it too.
    engine.handle(url);
    EXPECT_EQ(engine.taskState(url), DownloadManager::TaskState::Suspended);
    // Releasing the held bytes while suspended must not finish the file; the run and quiet wait
    // let anything in flight arrive.
    server.releaseHeld();
    harness.runFor(0.3);
    ASSERT_TRUE(harness.runUntilQuiet(server));
    EXPECT_FALSE(heard.heard(DownloadState::Completed)) << "suspended";
    // start() resumes with a third request.
    engine.start(url);
    ASSERT_TRUE(waitFor(DownloadState::Completed));
    EXPECT_EQ(contents(fileOf(url)), bytes);
    std::vector<std::string> ranges;
    for (const auto& request : server.requests()) {
        ranges.push_back(request.header("Range"));
    }
    // The third range equals the second, so the suspended request added nothing to the file.
    EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=0-", "bytes=50000-", "bytes=50000-"}));
    EXPECT_FALSE(heard.heard(DownloadState::Failed));
}

TEST_F(Engine, DeletingARunningDownloadCancelsItAndRemovesItsFileAndRecord) {
    const std::string bytes = pattern(400'000, 10);
    // Holds after 120,000 bytes, so the task is mid-transfer when deleted.
    server.serveStalling("/v/d.mp4", bytes, 120'000);
    const std::string url = server.url("/v/d.mp4");
    download(url);
    ASSERT_TRUE(eventually([&] {
        std::error_code error;
        return std::filesystem::file_size(fileOf(url), error) == 120'000;
    }));
    // Deletion is synchronous: file, lists and archive are all empty before the call returns.
    engine.deleteFile(url);
    EXPECT_FALSE(std::filesystem::exists(fileOf(url)));
    EXPECT_TRUE(engine.sessionModelsArray().empty());
    EXPECT_TRUE(engine.downloadingArray().empty());
    EXPECT_TRUE(engine.downloadedArray().empty());
    EXPECT_TRUE(DownloadManager::getSessionModels()->empty());
    EXPECT_EQ(engine.taskState(url), DownloadManager::TaskState::None);
    // The cancelled task then reports Failed.
    ASSERT_TRUE(waitFor(DownloadState::Failed));
    server.releaseHeld();
    harness.runFor(0.3);
    ASSERT_TRUE(harness.runUntilQuiet(server));
    EXPECT_TRUE(engine.downloadingArray().empty()) << "the cancelled task joins no list";
    EXPECT_TRUE(engine.downloadedArray().empty());
    EXPECT_FALSE(std::filesystem::exists(fileOf(url)));
}

TEST_F(Engine, AfterARestartTheRecordsSortByTheirFilesAndNothingRuns) {
    // These addresses are never fetched; only how the records sort by their files is checked.
    const std::string partial = "http://127.0.0.1:9/v/partial.mp4";
    const std::string finished = "http://127.0.0.1:9/v/finished.mp4";
    const std::string unknown = "http://127.0.0.1:9/v/unknown.mp4";
    // partial holds 500 of 1000 bytes, finished holds 800 of 800, and unknown is an empty file
    // whose record total is 0.
    writeFile(fileOf(partial), pattern(500));
    writeFile(fileOf(finished), pattern(800));
    writeFile(fileOf(unknown), "");
    ASSERT_TRUE(DownloadManager::save(
        {recordOf(partial, 1000), recordOf(finished, 800), recordOf(unknown, 0)}));
    harness.relaunch();
    auto& restarted = DownloadManager::sharedInstance();

    // Unfinished records keep their archive order.
    EXPECT_EQ(urlsOf(restarted.downloadingArray()), (std::vector<std::string>{partial, unknown}));
    EXPECT_EQ(urlsOf(restarted.downloadedArray()), std::vector<std::string>{finished});
    EXPECT_TRUE(restarted.currentDownloads().empty());
    EXPECT_TRUE(restarted.isCompletion(finished));
    EXPECT_FALSE(restarted.isCompletion(unknown)) << "a total of 0 is never complete";
    // 500 / 1000.
    EXPECT_DOUBLE_EQ(restarted.progress(partial), 0.5);
    const auto all = restarted.sessionModelsArray();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].fileTitle, "车外圆");
    // 1000 is below 1024, so it stays in bytes.
    EXPECT_EQ(all[0].totalSize, "1000.00 B");

    // A damaged archive, like a missing one, gives no records.
    ASSERT_TRUE(core::writeFileAtomically(DownloadManager::archivePath(), "{\"root\": [1"));
    harness.relaunch();
    EXPECT_TRUE(DownloadManager::sharedInstance().sessionModelsArray().empty());
}

TEST_F(Engine, AFileWithoutARecordIsResumedAsItsAddresssOwn) {
    const std::string bytes = pattern(200'000, 11);
    server.serveBytes("/v/orphan.mp4", bytes, "video/mp4");
    const std::string url = server.url("/v/orphan.mp4");
    // 70,000 bytes on disk with no record: the request resumes from them and a record is made.
    writeFile(fileOf(url), std::string_view(bytes).substr(0, 70'000));
    download(url);
    ASSERT_TRUE(waitFor(DownloadState::Completed));
    EXPECT_EQ(server.lastRequest().header("Range"), "bytes=70000-");
    EXPECT_EQ(contents(fileOf(url)), bytes);
    EXPECT_EQ(engine.sessionModelsArray().size(), 1u);
}

TEST_F(Engine, NoAddressTextNamesAFileOutsideTheCacheFolderOrTheArchive) {
    // Each text must map to a file directly in the cache folder, never named as the archive, at
    // most 64 + 9 characters long, and distinct from the others. The NUL text is built with an
    // explicit length so the NUL is kept.
    const std::string hostile[] = {
        "..",
        "/",
        "downloadDetail.data",
        "http://h/",
        "http://h/..",
        "http://h/a/../../../etc/passwd",
        "http://h/downloadDetail.data",
        "http://h/v.mp4?next=/../../x.sh",
        "http://h/%2e%2e%2fescape",
        "http://h/v.mp4/",
        "http://h/v.m p4",
        "http://h/v.mp4#/../x",
        "http://h/" + std::string(5000, 'a') + ".mp4",
        std::string("http://h/nul\0.mp4", 17),
    };
    std::set<std::filesystem::path> names;
    for (const auto& url : hostile) {
        SCOPED_TRACE(url.substr(0, 60));
        // cacheFilePath returns an optional; every non-empty text must give a path.
        const auto path = DownloadManager::cacheFilePath(url);
        ASSERT_TRUE(path);
        EXPECT_EQ(path->parent_path(), DownloadManager::cacheDirectory());
        EXPECT_NE(path->filename(), DownloadManager::kArchiveName);
        EXPECT_LE(path->filename().string().size(), 64u + 9u);
        names.insert(path->filename());
    }
    // All 14 texts give different names.
    EXPECT_EQ(names.size(), std::size(hostile));
    EXPECT_FALSE(DownloadManager::cacheFilePath(""));
    // The extension is lower-cased; one containing a space is dropped.
    EXPECT_EQ(DownloadManager::cacheFilePath("http://h/v.MP4")->extension(), ".mp4");
    EXPECT_EQ(DownloadManager::cacheFilePath("http://h/v.m p4")->extension(), "");

    // Nothing for no address; an address that is not http fails at once and keeps no record.
    download("");
    download("file:///etc/passwd");
    // Only the file: address is heard, with a single Failed.
    EXPECT_EQ(heard.statesNow(), std::vector{DownloadState::Failed});
    EXPECT_TRUE(engine.sessionModelsArray().empty());

    // A video served as "downloadDetail.data" leaves the archive as it is.
    server.serveBytes("/downloadDetail.data", "not an archive");
    const std::string url = server.url("/downloadDetail.data");
    // Its file name differs from the archive's, so each keeps its own contents.
    download(url);
    ASSERT_TRUE(waitFor(DownloadState::Completed));
    EXPECT_EQ(contents(fileOf(url)), "not an archive");
    const auto archived = DownloadManager::getSessionModels();
    ASSERT_TRUE(archived);
    EXPECT_EQ(urlsOf(*archived), std::vector<std::string>{url});
}

// Records each delegate call; a single call off the main loop turns onMainLoop false for good.
class Listener : public DownloadDelegate {
  public:
    void downloadResponse(const DownloadModel& model) override {
        onMainLoop = onMainLoop && core::RunLoop::main().isLoopThread();
        models.push_back(model);
    }
    std::vector<DownloadModel> models;
    bool onMainLoop = true;
};

TEST_F(Engine, TheDelegateHearsOfDataOnTheMainLoopWithACopyOfTheRecord) {
    const std::string bytes = pattern(2'000'000, 12);
    // 500,000-byte pieces 20 ms apart: four pieces in all.
    server.serveSlowly("/v/l.mp4", bytes, 500'000, 0.02);
    const std::string url = server.url("/v/l.mp4");
    auto listener = std::make_shared<Listener>();
    // Given a shared_ptr, but held weakly, as the end of the test checks.
    engine.setDelegate(listener);
    download(url);
    harness.clock().advance(1);
    ASSERT_TRUE(waitFor(DownloadState::Completed));
    harness.runFor(0.1);
    ASSERT_FALSE(listener->models.empty());
    EXPECT_TRUE(listener->onMainLoop);
    EXPECT_EQ(listener->models.back().url, url);
    EXPECT_EQ(listener->models.back().totalLength, 2'000'000);

    // The copy is the listener's: the engine's record does not move under it.
    listener->models.back().totalLength = 1;
    EXPECT_EQ(engine.fileTotalLength(url), 2'000'000);
    listener.reset();
    EXPECT_EQ(engine.delegate(), nullptr) << "held weakly";
}

// Sizes use 1024 steps, two decimals and a space before the unit; 4,000,000 / 1,048,576 = 3.81.
TEST(DownloadTexts, SizesSpeedsAndTimesLeft) {
    const std::pair<std::uint64_t, const char*> sizes[] = {
        {0, "0.00 B"},          {1023, "1023.00 B"},     {1024, "1.00 KB"},
        {1'048'576, "1.00 MB"}, {1ull << 30, "1.00 GB"}, {4'000'000, "3.81 MB"},
        {5'000'000, "4.77 MB"},
    };
    for (const auto& [bytes, text] : sizes) {
        EXPECT_EQ(DownloadModel::sizeText(bytes), text) << bytes;
    }
    // 1,572,864 = 1.5 × 1,048,576. Speeds have no space before the unit and end in "/s".
    EXPECT_EQ(DownloadModel::speedText(1'572'864), "1.50MB/s");
    EXPECT_EQ(DownloadModel::speedText(512), "512.00B/s");

    // A zero part is left out, every part but the seconds ends in a space, and zero or negative
    // gives an empty text: 3725 = 1 × 3600 + 2 × 60 + 5.
    const std::pair<std::int64_t, const char*> times[] = {
        {3725, "1 小时 2 分 5 秒"},
        {3600, "1 小时 "},
        {3660, "1 小时 1 分 "},
        {59, "59 秒"},
        {61, "1 分 1 秒"},
        {0, ""},
        {-5, ""},
        {120, "2 分 "},
    };
    for (const auto& [seconds, text] : times) {
        EXPECT_EQ(DownloadModel::remainingTimeText(seconds), text) << seconds;
    }
}

TEST(DownloadArchive, KeepsEveryFieldAndRefusesWhatItDidNotWrite) {
    DownloadModel model;
    model.url = "http://h/v/1.mp4";
    model.fileName = "f.mp4";
    model.totalLength = 5'000'000;
    model.totalSize = "4.77 MB";
    model.fileTitle = "梯形螺纹 \"引号\"";
    model.videoAvatarURL = "http://h/c.png";
    model.vID = "7";
    model.isid = "2";
    // Two copies, so decoding is checked on a record past the first.
    const std::string data = DownloadManager::encodeArchive({model, model});
    // The keys in their order.
    const auto url = data.find("\"url\"");
    EXPECT_LT(url, data.find("\"fileName\""));
    EXPECT_LT(data.find("\"fileName\""), data.find("\"totalLength\""));
    EXPECT_LT(data.find("\"videoAvatarURL\""), data.find("\"vID\""));
    EXPECT_LT(data.find("\"vID\""), data.find("\"isid\""));
    const auto back = DownloadManager::decodeArchive(data);
    ASSERT_TRUE(back && back->size() == 2u);
    EXPECT_EQ((*back)[1].url, model.url);
    EXPECT_EQ((*back)[1].fileName, model.fileName);
    EXPECT_EQ((*back)[1].totalLength, model.totalLength);
    EXPECT_EQ((*back)[1].totalSize, model.totalSize);
    EXPECT_EQ((*back)[1].fileTitle, model.fileTitle);
    EXPECT_EQ((*back)[1].videoAvatarURL, model.videoAvatarURL);
    EXPECT_EQ((*back)[1].vID, model.vID);
    EXPECT_EQ((*back)[1].isid, model.isid);

    // Refused: an empty text, a bare array, another archive name, a version other than 1, and a
    // root item that is not an object.
    for (const char* bad : {"", "[]", "{\"archive\":\"x\",\"version\":1,\"root\":[]}",
                            "{\"archive\":\"tornivo.downloads\",\"version\":2,\"root\":[]}",
                            "{\"archive\":\"tornivo.downloads\",\"version\":1,\"root\":[3]}"}) {
        EXPECT_FALSE(DownloadManager::decodeArchive(bad)) << bad;
    }
    // A negative or absurd length is taken as unknown.
    const auto odd = DownloadManager::decodeArchive(
        R"({"archive":"tornivo.downloads","version":1,"root":[{"url":"u","totalLength":-4},)"
        R"({"url":"v","totalLength":1e300},{"url":""}]})");
    // The item with an empty url is dropped, so three items give two records.
    ASSERT_TRUE(odd && odd->size() == 2u);
    // -4 and 1e300 both read as 0.
    EXPECT_EQ((*odd)[0].totalLength, 0);
    EXPECT_EQ((*odd)[1].totalLength, 0);
}

}  // namespace
}  // namespace videofiles_test
