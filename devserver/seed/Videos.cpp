// The skill videos: short real movies (our own test pattern with a tone, made here), a cover
// from a frame of each, comments and replies, favourites and subscriptions among the seeded
// machinists.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "devserver/Accounts.h"
#include "devserver/Files.h"
#include "devserver/Seed.h"
#include "devserver/Services.h"
#include "devserver/Store.h"
#include "devserver/Videos.h"
#include "devserver/seed/Members.h"
#include "platform/core/Files.h"
#include "platform/media/DemoMovie.h"
#include "platform/media/FrameImage.h"
#include "platform/media/MovieInfo.h"

namespace devserver {
namespace {

using namespace seeded;

// A movie and its cover as stored files.
struct Footage {
    // Stored file name of the movie, as returned by storeFile.
    std::string movie;
    std::string cover;
    // Length in bytes of the movie as encoded.
    std::int64_t size = 0;
    double duration = 0;
};

// Encoded movie bytes, PNG cover bytes and probed duration, kept in memory for reuse.
struct Made {
    std::string movie;
    std::string cover;
    double duration = 0;
};

// Encoding is the slow part of a seed: the same movie description gives the same bytes, so each is
// made once per process (tests start many servers).
const Made* makeMovie(const std::filesystem::path& scratch,
                      const media::DemoMovieParameters& demo) {
    // The cache key is the movie's seconds and tone only. A failed attempt returns nullptr without
    // storing anything, so a later call tries again.
    static std::mutex mutex;
    static std::map<std::pair<double, double>, Made> made;
    std::lock_guard lock(mutex);
    const auto key = std::pair(demo.seconds, demo.toneHz);
    if (const auto it = made.find(key); it != made.end()) {
        return &it->second;
    }
    // One fixed scratch name is enough, because the lock keeps two encodes from running at once.
    const auto path = scratch / "seed-movie.mp4";
    // Each stage runs only if the one before it succeeded: write the movie, grab a frame at a
    // third of its length, probe it, read its bytes. The first failure leaves every later result
    // empty.
    const auto frame = media::writeDemoMovie(path, demo)
                           ? media::copyFrameImage(path.string(), demo.seconds / 3)
                           : std::nullopt;
    const auto info = frame ? media::probeMovie(path.string()) : std::nullopt;
    const auto bytes = info ? core::readFile(path) : std::nullopt;
    std::error_code ec;
    // The scratch file is removed whether or not the steps succeeded, and any error from removing
    // it is ignored.
    std::filesystem::remove(path, ec);
    // bytes is set only when info and frame are, so checking it alone is enough.
    if (!bytes) {
        return nullptr;
    }
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(frame->width) * static_cast<size_t>(frame->height) * 3);
    // Drops the alpha byte of each RGBA pixel. The bound i + 3 < size lets only complete four-byte
    // pixels through.
    for (size_t i = 0; i + 3 < frame->rgba.size(); i += 4) {
        rgb.insert(rgb.end(), frame->rgba.begin() + static_cast<std::ptrdiff_t>(i),
                   frame->rgba.begin() + static_cast<std::ptrdiff_t>(i) + 3);
    }
    // The pointer returned stays valid because map entries never move.
    return &made.emplace(key,
                         Made{*bytes, encodePng(frame->width, frame->height, rgb), info->duration})
                .first->second;
}

std::optional<Footage> storeFootage(Store& store, const media::DemoMovieParameters& demo) {
    const Made* made = makeMovie(store.dataDir(), demo);
    if (!made) {
        return std::nullopt;
    }
    // Each call stores fresh files, so two videos cut from the same movie still get separate
    // files.
    const auto movie = storeFile(store, "videos", "v", "mp4", made->movie);
    const auto cover = storeFile(store, "covers", "c", "png", made->cover);
    if (!movie || !cover) {
        return std::nullopt;
    }
    return Footage{*movie, *cover, static_cast<std::int64_t>(made->movie.size()), made->duration};
}

// Empty when no account has that phone.
std::optional<std::int64_t> userByPhone(Store& store, const char* phone) {
    const auto user = accounts::findByPhone(store, phone);
    return user ? std::optional(user->id) : std::nullopt;
}

// Empty when no skill tag has that name, which is the case if the tags have not been seeded.
std::optional<std::int64_t> tagByName(Store& store, const char* name) {
    auto rows = store.db().executeQuery("select id from skill_tags where name = ?", {name});
    return rows.next() ? std::optional(rows.integer("id")) : std::nullopt;
}

struct SeedVideo {
    const char* uploader;  // phone
    const char* category;
    const char* title;
    const char* describe;
    // Index into the movies array in seedVideos.
    int movie;  // which of the movies
    // Seconds before now; createdAt is now minus this, so 2 * kDay places a video 172800 s in the
    // past.
    double age;
};

struct SeedVideoComment {
    int video;  // index into the videos
    const char* author;
    const char* content;
    double age;
    // Replies in order: who, to whom (phones), what.
    std::vector<std::array<const char*, 3>> replies;
};

// Stops and returns false at the first account, tag, file or insert that fails.
bool seedVideos(Services& services) {
    auto& store = services.store;
    const media::DemoMovieParameters movies[] = {
        {.width = 256, .height = 144, .seconds = 4, .frameRate = 15, .toneHz = 440},
        {.width = 256, .height = 144, .seconds = 5, .frameRate = 15, .toneHz = 523.25},
        {.width = 256, .height = 144, .seconds = 3, .frameRate = 15, .toneHz = 329.63},
    };
    const SeedVideo list[] = {
        {kLi, "数控车床", "车外圆的进刀与退刀", "粗车、半精车、精车三刀的进刀量和退刀路线。", 0,
         2 * kDay},
        {kZhang, "数控车床", "端面车削的对刀要领", "试切端面对Z向刀补，一次对准。", 1, 5 * kHour},
        {kDemo, "数控车床", "数控车床开机回零", "开机后先回参考点，再换刀。", 2, 20 * kDay},
        {kLi, "宏程序", "宏程序车椭圆", "用#变量和WHILE循环逐点车出椭圆。", 1, 10 * kDay},
        {kWang, "螺纹车削", "公制螺纹分刀车削", "M24×2外螺纹，递减进刀分七刀车完。", 0, kDay},
        {kWang, "螺纹车削", "螺纹车刀对中心高", "刀尖对准工件中心，牙型才不会歪。", 2, 3 * kDay},
        {kWang, "梯形螺纹", "梯形螺纹左右借刀法", "Tr36×6，左右借刀让两侧切削量均匀。", 1,
         6 * kDay},
        {kZhang, "刀具刃磨", "外圆车刀的刃磨角度", "前角、后角和主偏角怎么磨。", 2, 40 * kDay},
    };
    const double now = services.now();

    // Ids in the same order as list, so the video indices in comments and favourites point into
    // this vector.
    std::vector<std::int64_t> ids;
    for (const auto& seed : list) {
        const auto uploader = userByPhone(store, seed.uploader);
        const auto tag = tagByName(store, seed.category);
        // Each video its own files, as an upload would have them.
        const auto own = storeFootage(store, movies[seed.movie]);
        if (!uploader || !tag || !own) {
            return false;
        }
        const auto id = videos::create(store, {.userId = *uploader,
                                               .tagId = *tag,
                                               .title = seed.title,
                                               .describe = seed.describe,
                                               .file = own->movie,
                                               .cover = own->cover,
                                               .size = own->size,
                                               .duration = own->duration,
                                               .createdAt = now - seed.age});
        if (!id) {
            return false;
        }
        ids.push_back(*id);
    }

    const SeedVideoComment comments[] = {
        {0,
         kChen,
         "粗车的进刀量一般取多少?",
         20 * kHour,
         {{kLi, kChen, "45钢粗车取2毫米,精车留0.3"}, {kDemo, kLi, "讲得清楚,退刀也要注意先退X"}}},
        {0, kWang, "退刀路线这段很有用", 10 * kHour, {}},
        {4, kDemo, "M24×2分七刀会不会太多?", 12 * kHour, {{kWang, kDemo, "硬料就多分几刀,保险"}}},
        {6, kChen, "借刀量怎么算?", 2 * kDay, {}},
    };
    auto& db = store.db();
    for (const auto& seed : comments) {
        const auto author = userByPhone(store, seed.author);
        if (!author) {
            return false;
        }
        const auto comment = db.executeUpdate(
            "insert into video_comments(video_id, user_id, content, created_at) "
            "values(?, ?, ?, ?)",
            {ids[static_cast<size_t>(seed.video)], *author, seed.content, now - seed.age});
        if (!comment) {
            return false;
        }
        // Each reply comes an hour after the one before, starting an hour after the comment. A
        // comment 20 hours old gets replies at 19 and 18 hours ago.
        double age = seed.age;
        for (const auto& [from, to, content] : seed.replies) {
            age -= kHour;
            const auto replier = userByPhone(store, from);
            const auto replied = userByPhone(store, to);
            if (!replier || !replied ||
                !db.executeUpdate("insert into video_comments(video_id, parent_id, user_id, "
                                  "to_user_id, content, created_at) values(?, ?, ?, ?, ?, ?)",
                                  {ids[static_cast<size_t>(seed.video)], comment.lastInsertId,
                                   *replier, *replied, content, now - age})) {
                return false;
            }
        }
    }

    // Video indices into ids, each favourite dated a day ago.
    const std::pair<const char*, int> favourites[] = {{kDemo, 4}, {kChen, 0}, {kChen, 4}};
    for (const auto& [who, video] : favourites) {
        const auto user = userByPhone(store, who);
        if (!user || !db.executeUpdate("insert into video_favourites(user_id, video_id, "
                                       "created_at) values(?, ?, ?)",
                                       {*user, ids[static_cast<size_t>(video)], now - kDay})) {
            return false;
        }
    }
    // Pairs of follower and uploader, each dated two days ago.
    const std::pair<const char*, const char*> subscriptions[] = {
        {kDemo, kWang}, {kChen, kLi}, {kChen, kWang}, {kChen, kZhang}, {kLi, kDemo}};
    for (const auto& [who, uploader] : subscriptions) {
        const auto user = userByPhone(store, who);
        const auto followed = userByPhone(store, uploader);
        if (!user || !followed ||
            !db.executeUpdate("insert into video_subscriptions(user_id, uploader_id, created_at) "
                              "values(?, ?, ?)",
                              {*user, *followed, now - 2 * kDay})) {
            return false;
        }
    }
    return true;
}

const SeedRegistration kVideosSeed("videos", 30, seedVideos);

}  // namespace
}  // namespace devserver
