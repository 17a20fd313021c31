// Stored files as downloads read them (whole, in ranges, refused past the end), and the video
// uploads and a user's list of them ("Video.php" 1, 2 and 3).
#include <atomic>
#include <chrono>
#include <fstream>
#include <latch>
#include <thread>

#include "LocalServer.h"
#include "devserver/Files.h"
#include "platform/media/MediaTestSupport.h"
#include "platform/media/MovieInfo.h"
#include "platform/ui/Image.h"

namespace devserver_test {
namespace {

class VideoFiles : public LocalServer {
  protected:
    // Passes the connection limits and a per-second byte rate for file replies on to LocalServer,
    // with default bounds; the default rate of 0 is what every test here uses except PacedFiles.
    explicit VideoFiles(devserver::ConnectionLimits connections = {},
                        std::size_t fileBytesPerSecond = 0)
        : LocalServer(connections, {}, fileBytesPerSecond) {}

    // A file of `size` bytes stored as the server stores its files; its address path.
    std::string storeBytes(const std::string& name, const std::string& bytes) {
        // The file goes under dataDir()/files/test, and the returned address "/files/test/<name>"
        // mirrors that folder, so the tests rely on the server mapping its /files/ addresses onto
        // dataDir()/files.
        const auto path = dataDir() / "files" / "test" / name;
        std::filesystem::create_directories(path.parent_path());
        // The temporary ofstream is flushed and closed at the end of this statement, so the bytes
        // are on disk before any request is sent.
        std::ofstream(path, std::ios::binary) << bytes;
        return "/files/test/" + name;
    }
};

// Builds `size` bytes whose values depend on their offsets, so a reply that starts at the wrong
// offset or has pieces out of order compares unequal.
std::string numbered(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // Byte i is i*7 + i/251, truncated to char. Offset 1 gives 7, and offset 251 gives 1758,
        // which wraps to 222. The i/251 term shifts the pattern so it does not simply repeat every
        // 256 bytes.
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    return bytes;
}

TEST_F(VideoFiles, AStoredFileIsServedWholeOrInRangesBoundedByItsLength) {
    const std::string bytes = numbered(300'000);  // several pieces of the server's reads
    const std::string path = storeBytes("movie.mp4", bytes);
    // get() fetches without extra headers; ASSERT_TRUE stops the test if no reply came at all.
    const auto whole = get(path);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    // The type is expected to follow the stored name's .mp4 ending.
    EXPECT_EQ(whole->get_header_value("Content-Type"), "video/mp4");
    EXPECT_EQ(whole->body, bytes);

    struct Case {
        const char* range;
        int status;
        std::string contentRange;
        std::string body;
    };
    const Case cases[] = {
        {"bytes=0-", 206, "bytes 0-299999/300000", bytes},
        {"bytes=100000-", 206, "bytes 100000-299999/300000", bytes.substr(100'000)},
        {"bytes=299999-", 206, "bytes 299999-299999/300000", bytes.substr(299'999)},
        {"bytes=10-19", 206, "bytes 10-19/300000", bytes.substr(10, 10)},
        {"bytes=200000-999999999", 206, "bytes 200000-299999/300000", bytes.substr(200'000)},
        {"bytes=-100", 206, "bytes 299900-299999/300000", bytes.substr(299'900)},
        {"bytes=-999999", 206, "bytes 0-299999/300000", bytes},
        {"bytes=300000-", 416, "bytes */300000", ""},
        {"bytes=99999999-", 416, "bytes */300000", ""},
        // Ranges that overlap or touch are answered as one; one past the end is left out.
        {"bytes=0-9,5-19", 206, "bytes 0-19/300000", bytes.substr(0, 20)},
        {"bytes=20-29,10-19", 206, "bytes 10-29/300000", bytes.substr(10, 20)},
        {"bytes=-100,299000-", 206, "bytes 299000-299999/300000", bytes.substr(299'000)},
        {"bytes=0-9,300000-", 206, "bytes 0-9/300000", bytes.substr(0, 10)},
    };
    // Requests that carry a Range header go through a client of the test's own, on the server's
    // base URL.
    httplib::Client client(server_->baseUrl());
    for (const auto& c : cases) {
        // SCOPED_TRACE labels any failure with the range that caused it.
        SCOPED_TRACE(c.range);
        const auto reply = client.Get(path, {{"Range", c.range}});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        EXPECT_EQ(reply->get_header_value("Content-Range"), c.contentRange);
        EXPECT_EQ(reply->body, c.body);
    }

    // Distinct ranges come as parts of one reply.
    const auto parts = client.Get(path, {{"Range", "bytes=0-9,100-109"}});
    // 0-9 and 100-109 neither overlap nor touch, so they cannot merge into one range.
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->status, 206);
    EXPECT_TRUE(parts->get_header_value("Content-Type").starts_with("multipart/byteranges"));
    // Only the second range's bytes are searched for, inside the multipart body that also holds
    // boundaries and part headers.
    EXPECT_NE(parts->body.find(bytes.substr(100, 10)), std::string::npos);
    // Under 1000 bytes means the 20 requested bytes plus part headers and boundaries, and never
    // the 300000-byte file.
    EXPECT_LT(parts->body.size(), 1000u);

    // Hundreds of ranges never make a reply larger than the file: overlapping ones merge, and
    // too many distinct ones get the whole file.
    std::string overlapping = "bytes=0-";
    // overlapping becomes "bytes=0-,1-,...,699-": 700 open ranges that all merge into 0-299999.
    // distinct becomes "bytes=0-0,2-2,...,1398-1398": 700 one-byte ranges with a gap after each,
    // which cannot merge.
    std::string distinct = "bytes=0-0";
    for (int i = 1; i < 700; ++i) {
        overlapping += "," + std::to_string(i) + "-";
        distinct += "," + std::to_string(i * 2) + "-" + std::to_string(i * 2);
    }
    // The merged ranges give a 206 that covers the whole file. The 700 distinct ranges give a
    // plain 200 with the file instead of 700 parts.
    for (const auto& [range, status] : {std::pair{overlapping, 206}, std::pair{distinct, 200}}) {
        const auto reply = client.Get(path, {{"Range", range}});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, status);
        // EXPECT_TRUE on == rather than EXPECT_EQ keeps a 300000-byte body out of the failure
        // message, which prints only its size.
        EXPECT_TRUE(reply->body == bytes) << reply->body.size() << " bytes";
    }

    // Parts that would outweigh a small file: the file.
    const std::string small = numbered(300);
    // Three one-byte ranges of a 300-byte file. Sent as parts, their boundaries and headers would
    // weigh more than the file, so the whole file comes with a 200.
    const auto few = client.Get(storeBytes("small.mp4", small), {{"Range", "bytes=0-0,9-9,99-99"}});
    ASSERT_TRUE(few);
    EXPECT_EQ(few->status, 200);
    EXPECT_TRUE(few->body == small);

    // An empty stored file is a 200 with an empty body, not a 416 or a 404.
    const auto empty = get(storeBytes("empty.mp4", ""));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 200);
    EXPECT_EQ(empty->body, "");
    EXPECT_EQ(get("/files/test/missing.mp4")->status, 404);
    // /files/test exists as a folder by now, since the files above were stored in it, so this
    // checks that a directory is not served.
    EXPECT_EQ(get("/files/test")->status, 404) << "a folder is no file";
}

// Files sent at 100 KB a second, by one thread for every connection.
class PacedFiles : public VideoFiles {
  protected:
    // With ioThreads = 1 a single I/O thread serves every connection. At 100*1024 = 102400 bytes a
    // second, the 100000-byte file takes about 0.98 s.
    PacedFiles() : VideoFiles({.ioThreads = 1}, 100 * 1024) {}
};

TEST_F(PacedFiles, GoAtTheirRateWholeAndInRangesHoldingNoThread) {
    const std::string bytes = numbered(100'000);
    const std::string path = storeBytes("paced.mp4", bytes);
    // done is atomic because the download thread writes it while the main thread reads it.
    std::atomic<bool> done = false;
    std::optional<std::string> whole;
    // The download runs on its own thread, so the main thread can send a second request while the
    // paced reply is still going.
    std::thread download([&] {
        httplib::Client client(server_->baseUrl());
        if (const auto reply = client.Get(path)) {
            whole = reply->body;
        }
        done = true;
    });
    // Another request is answered while the paced reply waits between its pieces.
    const auto start = std::chrono::steady_clock::now();
    // With a single I/O thread, this page can be answered during the download only if the paced
    // reply leaves that thread free between its pieces.
    const auto page = get("/ds/123/zcsm.html");
    // Read before join: if the download had already finished, the page might have been answered
    // after it, and the check would prove nothing.
    const bool answeredMeanwhile = !done;
    download.join();
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_TRUE(answeredMeanwhile);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(*whole == bytes);
    // 100000 bytes at 102400 a second is about 0.98 s, so more than 0.8 s shows the rate was kept
    // rather than the file sent at once.
    EXPECT_GT(took, 0.8) << "ten pieces a second of a tenth of the rate each";

    httplib::Client client(server_->baseUrl());
    // A ranged reply goes through the same paced path; the last 10000 bytes are checked for their
    // headers and content.
    const auto ranged = client.Get(path, {{"Range", "bytes=90000-"}});
    ASSERT_TRUE(ranged);
    EXPECT_EQ(ranged->status, 206);
    EXPECT_EQ(ranged->get_header_value("Content-Range"), "bytes 90000-99999/100000");
    EXPECT_TRUE(ranged->body == bytes.substr(90'000));
}

// A stored file's address without its server.
std::string pathOf(const std::string& address) {
    // Keeps everything from "/files/" on, so a full address ending in /files/videos/a.mp4 becomes
    // /files/videos/a.mp4. An address without "/files/" makes find return npos, and substr throws
    // std::out_of_range.
    return address.substr(address.find("/files/"));
}

// The movie the upload tests send unless they need another: 96 by 64 pixels, 2 seconds at 10
// frames a second, so its length is listed as "00:02".
const media::DemoMovieParameters kMovie{.width = 96, .height = 64, .seconds = 2.0, .frameRate = 10};
// A fixed time flag that the list and grid calls send together with offset 0.
constexpr const char* kFilesTimeFlag = "2027-01-15 08:00:00:123";

// A signed-in user who uploads.
struct Uploader {
    // The user id and access code from registration; upload and call send them as "uId" and
    // "access_code".
    std::string id;
    std::string code;
};

class VideoUploads : public LocalServer {
  protected:
    // Registers one user on each test's fresh server and keeps it as owner. The bounds go to
    // LocalServer, which lets subclasses such as MoviePixelBound set their own.
    explicit VideoUploads(devserver::Bounds bounds = {}) : LocalServer({}, bounds) {
        const auto user = registerUser("13800000010", "车工老王");
        owner = {user["userId"].get<std::string>(), user["accessCode"]};
    }
    // "Video.php" type 1 as the upload form sends it.
    core::Json upload(const Uploader& who, Fields fields, std::optional<std::string> movie,
                      std::optional<std::string> cover) {
        // emplace leaves alone a key the caller already set, so access_code, type and uId are
        // added only where fields lack them.
        fields.emplace("access_code", who.code);
        fields.emplace("type", "1");
        fields.emplace("uId", who.id);
        httplib::MultipartFormDataItems items;
        for (const auto& [name, value] : fields) {
            // Plain form fields go as parts with an empty file name and content type.
            items.push_back({name, value, "", ""});
        }
        if (movie) {
            // The movie goes as the file part "video", with "mp4" as both file name and content
            // type.
            items.push_back({"video", *movie, "mp4", "mp4"});
        }
        if (cover) {
            items.push_back({"cover", *cover, "png", "image/png"});
        }
        const auto result = client_->Post("/tornivoApp/api/Video.php", items);
        // A failed request, or a body that is not JSON, yields a null Json instead of a reply.
        return result ? core::parseJson(result->body).value_or(nullptr) : nullptr;
    }
    core::Json uploadMovie(const Uploader& who, const std::string& title) {
        // The same title-free form each time, with the default demo movie and no cover, so two
        // calls with the same title and user send identical uploads.
        return upload(who, {{"vTitle", title}, {"vDescribe", "一刀到底"}, {"vIsuId", "1"}},
                      media_testing::demoMovieBytes(kMovie), std::nullopt);
    }
    core::Json call(const Uploader& who, Fields fields) {
        fields.emplace("access_code", who.code);
        fields.emplace("uId", who.id);
        return post("Video.php", fields);
    }
    // Type 3 lists the caller's videos. With otherUId it lists that user's videos instead.
    core::Json list(const Uploader& who, std::optional<std::string> other = std::nullopt) {
        Fields fields = {{"type", "3"}, {"timeFlg", kFilesTimeFlag}, {"offset", "0"}};
        if (other) {
            fields.emplace("otherUId", *other);
        }
        return call(who, fields);
    }
    // Counts the entries in files/videos whose names start with "u-", which the tests take to be
    // stored uploads. A missing folder sets error instead of throwing, so the count is then 0.
    size_t storedVideos() const {
        size_t count = 0;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(dataDir() / "files" / "videos", error)) {
            count += entry.path().filename().string().starts_with("u-") ? 1 : 0;
        }
        return count;
    }

    Uploader owner;
};

TEST_F(VideoUploads, AnUploadedVideoIsListedServedAndInTheGrid) {
    // A 4 by 3 PNG made from 36 values, all 90: three values for each of its 12 pixels.
    const std::string cover = devserver::encodePng(4, 3, std::vector<std::uint8_t>(36, 90));
    const std::string& movie = media_testing::demoMovieBytes(kMovie);
    const auto reply =
        upload(owner, {{"vTitle", "车外圆一刀"}, {"vDescribe", "一刀到底"}, {"vIsuId", "1"}}, movie,
               cover);
    ASSERT_EQ(reply["code"], 200) << reply;
    // The new video's id comes back as a JSON string.
    const std::string id = reply["data"]["vId"];

    const auto mine = list(owner);
    ASSERT_EQ(mine["code"], 200) << mine;
    const auto& first = mine["data"]["userVideo"][0];
    EXPECT_EQ(first["vId"], id) << "newest first";
    EXPECT_EQ(first["vTitle"], "车外圆一刀");
    EXPECT_EQ(first["vIsuId"], "1");
    char size[32];
    // vSize is the movie's length in megabytes of 1048576 bytes, with two decimals; 1572864 bytes
    // would show as "1.50".
    std::snprintf(size, sizeof size, "%.2f", static_cast<double>(movie.size()) / 1048576.0);
    EXPECT_EQ(first["vSize"], size) << "megabytes";
    EXPECT_EQ(first["vDuration"], "00:02");
    // 19 characters is the length of a "YYYY-MM-DD HH:MM:SS" time.
    EXPECT_EQ(first["vCreateTime"].get<std::string>().size(), 19u);
    const auto served = get(first["vURL"].get<std::string>());
    ASSERT_TRUE(served);
    EXPECT_TRUE(served->body == movie);
    // The cover is served back byte for byte as it was uploaded.
    EXPECT_EQ(get(first["vCover"].get<std::string>())->body, cover);

    // The grid of its category shows it first, and its detail plays the same file.
    const auto grid =
        call(owner, {{"type", "6"}, {"vIsuId", "1"}, {"timeFlg", kFilesTimeFlag}, {"offset", "0"}});
    ASSERT_EQ(grid["code"], 200) << grid;
    EXPECT_EQ(grid["data"]["issuesVideo"][0]["vId"], id);
    const auto detail = call(owner, {{"type", "9"}, {"vId", id}});
    EXPECT_EQ(detail["data"]["videoDetail"]["vURL"], first["vURL"]);
}

TEST_F(VideoUploads, WithoutAPictureTheCoverIsTheMoviesFirstFrame) {
    // The cover part holds bytes that are not a PNG, yet the upload succeeds and the cover is made
    // from the movie.
    const auto reply = upload(owner, {{"vTitle", "切槽"}, {"vDescribe", "慢进"}, {"vIsuId", "2"}},
                              media_testing::demoMovieBytes(kMovie), std::string("not a png"));
    ASSERT_EQ(reply["code"], 200) << reply;
    const auto cover = get(list(owner)["data"]["userVideo"][0]["vCover"].get<std::string>());
    ASSERT_TRUE(cover);
    const auto picture = ui::Image::decode(cover->body);
    ASSERT_TRUE(picture);
    // The frame keeps the movie's own 96 by 64 size.
    EXPECT_EQ(picture->pixelWidth(), 96);
    EXPECT_EQ(picture->pixelHeight(), 64);

    // A larger movie's frame is drawn no larger than the app sends its own pictures.
    const auto large =
        upload(owner, {{"vTitle", "大画面"}, {"vDescribe", "慢进"}, {"vIsuId", "2"}},
               media_testing::demoMovieBytes(
                   {.width = 960, .height = 540, .seconds = 0.2, .frameRate = 10, .toneHz = 0}),
               std::nullopt);
    ASSERT_EQ(large["code"], 200) << large;
    const auto drawn = ui::Image::decode(
        get(list(owner)["data"]["userVideo"][0]["vCover"].get<std::string>())->body);
    ASSERT_TRUE(drawn);
    // 960 by 540 comes out as 480 by 270: half of each side, with the same 16:9 shape.
    EXPECT_EQ(drawn->pixelWidth(), 480);
    EXPECT_EQ(drawn->pixelHeight(), 270);
}

// A movie whose picture has more pixels than the bound is refused before any of it is decoded.
class MoviePixelBound : public VideoUploads {
  protected:
    // The bound is 96*64 = 6144 pixels. kMovie sits exactly on it and passes, while 98 by 64 =
    // 6272 is over it.
    MoviePixelBound() : VideoUploads({.moviePixels = 96 * 64}) {}
};

TEST_F(MoviePixelBound, AMovieOfALargerPictureIsRefused) {
    EXPECT_EQ(uploadMovie(owner, "刚好")["code"], 200);
    const auto larger = upload(
        owner, {{"vTitle", "太大"}, {"vDescribe", "一刀到底"}, {"vIsuId", "1"}},
        media_testing::demoMovieBytes({.width = 98, .height = 64, .seconds = 0.2}), std::nullopt);
    EXPECT_EQ(larger["code"], 500) << larger;
    // Only the first movie's file is in files/videos; the refused one left nothing.
    EXPECT_EQ(storedVideos(), 1u);
}

TEST_F(VideoUploads, AnUploadThatIsNotWhatTheFormSendsStoresNothing) {
    const std::string& movie = media_testing::demoMovieBytes(kMovie);
    // A real movie of the same size in a camera AVI container, so the refusal is about the
    // container and not about the picture.
    const std::string& avi = media_testing::demoMovieBytes(
        {.width = 96, .height = 64, .seconds = 1.0, .format = media::DemoFormat::CameraAvi});
    struct Case {
        const char* name;
        Fields fields;
        std::optional<std::string> movie;
    };
    const Fields good = {{"vTitle", "车外圆"}, {"vDescribe", "一刀到底"}, {"vIsuId", "1"}};
    // with copies the good fields and replaces one of them, so each case breaks exactly one rule.
    const auto with = [&good](const std::string& name, const std::string& value) {
        Fields fields = good;
        fields[name] = value;
        return fields;
    };
    // Cases: an empty or spaces-only title, a 41-character description, a category that is unknown
    // or not a number, no movie, GIF bytes, and an AVI.
    const Case cases[] = {
        {"no title", with("vTitle", ""), movie},
        {"blank title", with("vTitle", "   "), movie},
        {"41 units of description", with("vDescribe", std::string(41, 'a')), movie},
        {"unknown category", with("vIsuId", "999"), movie},
        {"category not a number", with("vIsuId", "车床"), movie},
        {"no movie", good, std::nullopt},
        {"not a movie", good, std::string("GIF89a...")},
        {"not an MP4", good, avi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = upload(owner, c.fields, c.movie, std::nullopt);
        EXPECT_EQ(reply["code"], 500) << reply;
        // Checked after every case, so no refused upload may leave a file behind.
        EXPECT_EQ(storedVideos(), 0u);
    }
    EXPECT_TRUE(list(owner)["data"]["userVideo"].empty());
    // Signed out: refused before anything is read.
    EXPECT_EQ(upload({owner.id, "retired"}, good, movie, std::nullopt)["code"], 501);
}

TEST_F(VideoUploads, TheSameMovieAndTitleSentAgainWithinTenMinutesIsStoredOnce) {
    const std::string first = uploadMovie(owner, "车外圆")["data"]["vId"];
    // The same movie, title and user sent again returns the first vId and adds nothing.
    EXPECT_EQ(uploadMovie(owner, "车外圆")["data"]["vId"], first);
    EXPECT_EQ(list(owner)["data"]["userVideo"].size(), 1u);
    EXPECT_EQ(storedVideos(), 1u);

    // Another title, another movie, another user, or later: a video of its own.
    const auto other = registerUser("13800000012", "车工小赵");
    const Uploader second{other["userId"].get<std::string>(), other["accessCode"]};
    const auto otherMovie =
        media_testing::demoMovieBytes({.width = 96, .height = 64, .seconds = 1.0, .frameRate = 10});
    std::vector<core::Json> ids = {
        uploadMovie(owner, "车外圆 二")["data"]["vId"],
        upload(owner, {{"vTitle", "车外圆"}, {"vDescribe", "一刀到底"}, {"vIsuId", "1"}},
               otherMovie, std::nullopt)["data"]["vId"],
        uploadMovie(second, "车外圆")["data"]["vId"],
    };
    // The server's clock moves on by 601 seconds, one past ten minutes, so the next identical
    // upload falls outside the window.
    clock_->advance(10 * 60 + 1);
    ids.push_back(uploadMovie(owner, "车外圆")["data"]["vId"]);
    for (const auto& id : ids) {
        // Each of the four must be a string id different from the first.
        EXPECT_TRUE(id.is_string() && id != first) << id;
    }
    // The first video plus the three different uploads plus the late repeat make 5 stored files.
    EXPECT_EQ(storedVideos(), 5u);
}

// The repeat was looked for before the movie was stored and outside the transaction that kept it,
// so a retry sent while the first was still being stored (a time-out, a second tap) became a
// second video. However many come at once, they are one video and every reply names it.
TEST_F(VideoUploads, TheSameUploadSentSeveralTimesAtOnceIsOneVideo) {
    const std::string& movie = media_testing::demoMovieBytes(kMovie);
    const Fields form = {{"vTitle", "车外圆"}, {"vDescribe", "一刀到底"}, {"vIsuId", "1"}};
    // Four slots, one per thread; each thread writes only its own element, so no lock is needed.
    std::vector<core::Json> replies(4);
    // The latch counts to four. Each thread builds its form first and then waits, so all four
    // Posts start together.
    std::latch start(static_cast<std::ptrdiff_t>(replies.size()));
    std::vector<std::thread> senders;
    for (auto& reply : replies) {
        // [&] captures the loop's reference to one element of replies, which stays valid because
        // the vector is never resized.
        senders.emplace_back([&] {
            httplib::Client own(server_->baseUrl());
            // A 20-second read timeout, since four uploads stored at once can answer slowly.
            own.set_read_timeout(20, 0);
            httplib::MultipartFormDataItems items = {{"type", "1", "", ""},
                                                     {"uId", owner.id, "", ""},
                                                     {"access_code", owner.code, "", ""},
                                                     {"video", movie, "mp4", "mp4"}};
            for (const auto& [name, value] : form) {
                items.push_back({name, value, "", ""});
            }
            start.arrive_and_wait();
            const auto result = own.Post("/tornivoApp/api/Video.php", items);
            reply = result ? core::parseJson(result->body).value_or(nullptr) : nullptr;
        });
    }
    for (auto& sender : senders) {
        sender.join();
    }
    const auto videos = list(owner)["data"]["userVideo"];
    // All four uploads must have become one listed video; each reply must then be a 200 that names
    // it.
    ASSERT_EQ(videos.size(), 1u) << videos;
    for (const auto& reply : replies) {
        EXPECT_EQ(reply["code"], 200) << reply;
        EXPECT_EQ(reply["data"]["vId"], videos[0]["vId"]) << reply;
    }
    // Exactly one file is left in files/videos, so the files the repeats wrote were removed.
    EXPECT_EQ(storedVideos(), 1u) << "the repeats' files went";
}

TEST_F(VideoUploads, AnotherUsersListIsReadOnlyAndOnlyTheOwnerDeletes) {
    const auto other = registerUser("13800000011", "车工小李");
    // A second registered user who also uploads, so that deletions can cross owners.
    const Uploader stranger{other["userId"].get<std::string>(), other["accessCode"]};
    const std::string mine = uploadMovie(owner, "我的")["data"]["vId"];
    const std::string theirs = uploadMovie(stranger, "他的")["data"]["vId"];

    // Through otherUId the stranger sees the owner's one video and not their own.
    const auto seen = list(stranger, owner.id);
    ASSERT_EQ(seen["code"], 200);
    ASSERT_EQ(seen["data"]["userVideo"].size(), 1u);
    EXPECT_EQ(seen["data"]["userVideo"][0]["vId"], mine);
    // An otherUId that names no user is refused.
    EXPECT_EQ(list(stranger, "987654")["code"], 500);

    // Not the owner, or one of the ids not the owner's: nothing goes.
    EXPECT_EQ(call(stranger, {{"type", "2"}, {"vIds", "[\"" + mine + "\"]"}})["code"], 500);
    // The ids go here as bare JSON numbers ("[a, b]"). One of them is the stranger's, so the whole
    // list is refused.
    EXPECT_EQ(call(owner, {{"type", "2"}, {"vIds", "[" + mine + ", " + theirs + "]"}})["code"],
              500);
    EXPECT_EQ(list(owner)["data"]["userVideo"].size(), 1u);
    // Both videos' files are still stored after the two refusals.
    EXPECT_EQ(storedVideos(), 2u);

    const std::string file = list(owner)["data"]["userVideo"][0]["vURL"];
    // A pretty-printed list with newlines and a quoted id is accepted too.
    const auto reply = call(owner, {{"type", "2"}, {"vIds", "[\n  \"" + mine + "\"\n]"}});
    EXPECT_EQ(reply["code"], 200) << reply;
    EXPECT_TRUE(list(owner)["data"]["userVideo"].empty());
    // The movie's address now gives 404.
    EXPECT_EQ(get(file)->status, 404) << "its file went with it";
    EXPECT_EQ(call(owner, {{"type", "9"}, {"vId", mine}})["code"], 500);
    // The stranger's video is untouched.
    EXPECT_EQ(list(stranger)["data"]["userVideo"].size(), 1u);
}

// A deletion removed a video's files before its rows went, so a kill (or a failed commit) between
// the two left a video listed and answered whose movie was gone. The rows go first, in one
// transaction, and the files after it: whenever the deletion stops, the video is whole or gone.
TEST_F(VideoUploads, ADeletionCutAtAnyStepLeavesTheWholeVideoOrNone) {
    const auto uploaded =
        upload(owner, {{"vTitle", "车螺纹"}, {"vDescribe", "一刀到底"}, {"vIsuId", "1"}},
               media_testing::demoMovieBytes(kMovie),
               devserver::encodePng(4, 3, std::vector<std::uint8_t>(36, 90)));
    ASSERT_EQ(uploaded["code"], 200) << uploaded;
    const std::string id = uploaded["data"]["vId"];
    const auto listed = list(owner)["data"]["userVideo"][0];
    // As paths: a server started again listens on another port.
    const std::string movie = pathOf(listed["vURL"]);
    const std::string cover = pathOf(listed["vCover"]);
    // deleteIt asks for this one video to be deleted. whole holds only when the detail answers 200
    // and both the movie and the cover are served.
    const auto deleteIt = [&] { return call(owner, {{"type", "2"}, {"vIds", "[" + id + "]"}}); };
    const auto whole = [&] {
        return call(owner, {{"type", "9"}, {"vId", id}})["code"] == 200 &&
               get(movie)->status == 200 && get(cover)->status == 200;
    };

    // A commit that fails (a reference checked only then) keeps the video with its files.
    {
        // openData opens the server's database directly. The pins row points at the video through
        // a deferred foreign key, so deleting the video's row fails only at commit. The files must
        // still be there afterwards. pins is dropped at the end so that the next deletion can
        // commit.
        auto db = openData();
        ASSERT_TRUE(db.executeScript(
            "create table pins(video integer references videos(id) deferrable initially deferred);"
            "insert into pins values(" +
            id + ");"));
        EXPECT_EQ(deleteIt()["code"], 500);
        EXPECT_TRUE(whole());
        ASSERT_TRUE(db.executeScript("drop table pins;"));
    }

    std::vector<std::filesystem::path> killed;
    // killed is filled with copies of the data folder taken just before each file removal; the
    // size check below expects two.
    copyDataBeforeFileRemovals(killed);
    ASSERT_EQ(deleteIt()["code"], 200);
    ASSERT_EQ(killed.size(), 2u) << "before the movie and before the cover";
    for (const auto& data : killed) {
        SCOPED_TRACE(data.filename().string());
        // Starts the server on one copy, as if the deletion had been killed at that step. The
        // video must then be gone everywhere: detail, list and both addresses.
        restart(data);
        ASSERT_TRUE(server_);
        EXPECT_EQ(call(owner, {{"type", "9"}, {"vId", id}})["code"], 500);
        EXPECT_TRUE(list(owner)["data"]["userVideo"].empty());
        EXPECT_EQ(get(movie)->status, 404);
        EXPECT_EQ(get(cover)->status, 404);
        // Compares the video and cover file counts of the killed copy with those of the data
        // folder the restarted server runs on.
        EXPECT_EQ(
            filesUnder(data / "files" / "videos") + filesUnder(data / "files" / "covers"),
            filesUnder(dataDir() / "files" / "videos") + filesUnder(dataDir() / "files" / "covers"))
            << "what the kill left of its files went at the start";
    }
}

}  // namespace
}  // namespace devserver_test
