// The personal centre's demo data: who follows the demo account and whom it follows, a comment
// with a reply on the demo account's video (messages come from such comments), what it viewed
// lately and what it searched for.
#include <cstdint>
#include <optional>

#include "devserver/Accounts.h"
#include "devserver/Centre.h"
#include "devserver/Seed.h"
#include "devserver/Store.h"
#include "devserver/seed/Members.h"

namespace devserver {
namespace {

using namespace seeded;

// Looks up every person by phone and every item by title, so the accounts, videos and articles it
// names must already exist when run is called; it holds no state besides the two references.
class CentreSeed {
  public:
    explicit CentreSeed(Services& services) : services_(services), store_(services.store) {}

    bool run() {
        // Without the demo account, nothing is written and the seed fails.
        const auto demo = user(kDemo);
        if (!demo) {
            return false;
        }
        const double now = services_.now();
        // Each pair is (follower, followed).
        const std::pair<const char*, const char*> follows[] = {
            {kLi, kDemo}, {kChen, kDemo}, {kWang, kDemo}, {kDemo, kZhang}, {kChen, kWang}};
        // The clock starts 30 days back and each follow adds a day, so the five follows land 29,
        // 28, 27, 26 and 25 days before now, in list order.
        double when = now - 30 * 24 * kHour;
        for (const auto& [follower, followed] : follows) {
            const auto from = user(follower);
            const auto to = user(followed);
            when += 24 * kHour;
            if (!from || !to ||
                !store_.db().executeUpdate(
                    "insert into user_follows(follower_id, user_id, created_at) values(?, ?, ?)",
                    {*from, *to, when})) {
                return false;
            }
        }
        // The && stops at the first step that fails, so the later steps are not run.
        return commentOnDemoVideo(now) && views(*demo, now) && searches(*demo, now);
    }

  private:
    std::optional<std::int64_t> user(const char* phone) {
        const auto found = accounts::findByPhone(store_, phone);
        return found ? std::optional(found->id) : std::nullopt;
    }

    // Only the first row with exactly this title is used.
    std::optional<std::int64_t> video(const char* title) {
        auto rows = store_.db().executeQuery("select id from videos where title = ?", {title});
        return rows.next() ? std::optional(rows.integer("id")) : std::nullopt;
    }

    std::optional<std::int64_t> post(const char* title) {
        auto rows = store_.db().executeQuery("select id from articles where title = ?", {title});
        return rows.next() ? std::optional(rows.integer("id")) : std::nullopt;
    }

    // A learner asks under the demo account's own video; another machinist answers the learner.
    bool commentOnDemoVideo(double now) {
        const auto id = video("数控车床开机回零");
        const auto chen = user(kChen);
        const auto li = user(kLi);
        if (!id || !chen || !li) {
            return false;
        }
        auto& db = store_.db();
        // The top-level comment is inserted without a parent_id; its lastInsertId then becomes the
        // reply's parent_id.
        const auto comment = db.executeUpdate(
            "insert into video_comments(video_id, user_id, content, created_at) "
            "values(?, ?, ?, ?)",
            {*id, *chen, "回零之前要先把刀架退到安全位置吗?", now - 3 * kHour});
        // The reply is addressed to the learner through to_user_id and is dated an hour after the
        // question, so the question stays first.
        return comment &&
               db.executeUpdate(
                   "insert into video_comments(video_id, parent_id, user_id, "
                   "to_user_id, content, created_at) values(?, ?, ?, ?, ?, ?)",
                   {*id, comment.lastInsertId, *li, *chen, "要,先手动把刀架摇开", now - 2 * kHour});
    }

    bool views(std::int64_t demo, double now) {
        const auto thread = video("公制螺纹分刀车削");
        const auto shaft = post("细长阶梯轴的装夹：一夹一顶");
        const auto g71 = post("G71粗车阶梯轴的几个要点");
        // recordView gives no value on failure and false when nothing was recorded;
        // value_or(false) makes both count as failure.
        const auto viewed = [&](centre::Kind kind, std::int64_t item, double at) {
            return centre::recordView(store_, demo, kind, item, at).value_or(false);
        };
        return thread && shaft && g71 && viewed(centre::Kind::Video, *thread, now - 5 * kHour) &&
               viewed(centre::Kind::Post, *shaft, now - 4 * kHour) &&
               viewed(centre::Kind::Post, *g71, now - kHour);
    }

    // Post and video keywords are saved under their own kinds; within the post history, "G71" (2
    // hours ago) is newer than the other post keyword (6 hours ago).
    bool searches(std::int64_t demo, double now) {
        return centre::saveKeyword(store_, demo, centre::Kind::Post, "梯形螺纹", now - 6 * kHour) &&
               centre::saveKeyword(store_, demo, centre::Kind::Post, "G71", now - 2 * kHour) &&
               centre::saveKeyword(store_, demo, centre::Kind::Video, "对刀", now - 3 * kHour);
    }

    Services& services_;
    Store& store_;
};

bool seedCentre(Services& services) {
    return CentreSeed(services).run();
}

const SeedRegistration kCentreSeed("centre", 50, seedCentre);

}  // namespace
}  // namespace devserver
