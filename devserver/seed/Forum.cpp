// The forum's demo posts: what machinists ask and show each other, with our own pictures in the
// text, comments and replies, stars, follows and favourites, and the banner over the list.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devserver/Accounts.h"
#include "devserver/Files.h"
#include "devserver/Forum.h"
#include "devserver/Seed.h"
#include "devserver/Store.h"
#include "devserver/seed/ForumPictures.h"
#include "devserver/seed/Members.h"

namespace devserver {
namespace {

using pictures::Subject;

using namespace seeded;

// People are given by phone number and resolved to ids when the seed runs; `to` is the author of
// the entry being answered.
struct SeedReply {
    const char* from;
    const char* to;  // the phone of the entry answered
    const char* text;
};
// The reply, star and favourite lists default to empty, so a brace list may stop after the text.
struct SeedComment {
    const char* from;
    const char* text;
    std::vector<SeedReply> replies{};
    std::vector<const char*> starredBy{};
    std::vector<const char*> collectedBy{};
};
// Fields after `body` have defaults, so a post's initializer can stop early; `views` overwrites
// the article's view count after it is created.
struct SeedPost {
    const char* author;
    double age;  // seconds before the seed runs
    const char* title;
    std::string body;                     // with the pictures' names where they stand
    std::vector<std::string> pictures{};  // PNGs, named 图片0, 图片1, ... in order
    std::vector<const char*> tags{};
    std::vector<SeedComment> comments{};
    std::vector<const char*> starredBy{};
    std::vector<const char*> followedBy{};
    int views = 0;
};

// Each body names its pictures as 图片0, 图片1 and so on, in the same order as `pictures`, because
// addPost gives each stored picture the name "图片" followed by its index.
std::vector<SeedPost> posts() {
    const auto& p = pictures::draw;
    std::vector<SeedPost> list;
    list.push_back(
        {kWang,
         10 * kMinute,
         "车M24×2外螺纹，进刀方法对比",
         "不少新手车螺纹直接径向进刀，两侧刃同时切削，容易扎刀、振纹。推荐斜进法：沿一侧牙侧进给，"
         "排屑顺，刀尖受力小。\n图片0\n第一刀吃深0.3左右，之后逐刀减小，最后留两刀光刀。刀片用60°"
         "螺纹刀片，刀尖对准中心：\n图片1\n检验用螺纹环规，通规拧得进、止规拧不进就合格。",
         {p(Subject::ThreadSection), p(Subject::Insert)},
         {"螺纹车削", "数控车床"},
         {{kLi,
           "斜进法确实好用，车不锈钢时尤其明显，振纹少多了。",
           {{kWang, kLi, "对，不锈钢粘刀，斜进排屑更顺。"}},
           {kChen, demo::kPhone}},
          {kChen,
           "请问G92和G76哪个更适合这种螺距？",
           {{demo::kPhone, kChen, "螺距2用G92分几刀就行，大螺距用G76省事。"},
            {kChen, demo::kPhone, "明白了，谢谢师傅！"}}}},
         {kLi, kChen, kZhang},
         {kZhang},
         128});

    // This post is built in two steps, because its body and pictures grow together in the loop
    // below.
    SeedPost passes{kWang,
                    1 * kHour,
                    "Tr40×6梯形螺纹，十二刀车成",
                    "梯形螺纹牙深大，一刀车不下来。下面是我车Tr40×6的分层办法，每刀的切深逐渐"
                    "加大，最后修两侧。\n",
                    {},
                    {"梯形螺纹", "宏程序"},
                    {{kZhang, "十二刀有点多，换成宏程序循环会省很多行。"}},
                    {demo::kPhone},
                    {},
                    342};
    // Step 0 writes "第1刀：图片0" and draws pass 1 of 12, so each name in the body matches the picture
    // at the same index; after twelve steps the post has 12 pictures.
    for (int step = 0; step < 12; ++step) {
        passes.body += "第" + std::to_string(step + 1) + "刀：图片" + std::to_string(step) + "\n";
        passes.pictures.push_back(pictures::drawThreadPass(step + 1, 12));
    }
    passes.body += "车完用三针测中径。";
    list.push_back(std::move(passes));

    list.push_back({kZhang,
                    3 * kHour,
                    "细长阶梯轴的装夹：一夹一顶",
                    "长径比超过10的轴，光用卡盘夹一头，车到另一头就让刀了。一夹一顶：卡盘夹短一"
                    "段，尾座顶尖顶住中心孔。\n图片0\n三爪卡盘夹持长度10到15毫米就够，夹太长反而"
                    "和顶尖别劲：\n图片1\n顶尖别顶太紧，工件热了会伸长。",
                    {p(Subject::SteppedShaft), p(Subject::Chuck)},
                    {"工件装夹", "普通车床"},
                    {{demo::kPhone, "加个跟刀架更稳，特别是车细长的光轴。", {}, {kZhang, kLi}}},
                    {demo::kPhone, kLi},
                    {},
                    87});
    list.push_back({kLi,
                    5 * kHour,
                    "G71粗车阶梯轴的几个要点",
                    "G71里的精车余量U、W别写反了；循环起点要在毛坯外面；精加工程序段第一句只能"
                    "有X向移动。按这三条检查，大部分报警都能避开。",
                    {},
                    {"G代码编程", "数控车床"},
                    {{kChen, "原来起点要在毛坯外面，我一直报警就是这个！"}},
                    {kChen},
                    {demo::kPhone},
                    64});
    list.push_back({kChen,
                    1 * kDay + 2 * kHour,
                    "第一次自己磨车刀，切屑成这样正常吗",
                    "用的是YT15的焊接车刀，车45钢，转速600，进给0.2。切屑是这样卷的：\n图片0\n"
                    "师傅们看看前角是不是磨大了？",
                    {p(Subject::Chip)},
                    {"刀具刃磨", "切削参数"},
                    {{kWang,
                      "卷得挺好，说明断屑槽磨得可以。前角不大，放心用。",
                      {{kChen, kWang, "谢谢王师傅！"}},
                      {},
                      {demo::kPhone}}},
                    {kWang},
                    {},
                    45});
    list.push_back({demo::kPhone,
                    1 * kDay + 6 * kHour,
                    "用宏程序车椭圆的思路",
                    "以Z为自变量，每次走0.1，由椭圆方程算出X，再G01走过去。变量#1存Z，#2存X，"
                    "WHILE循环到终点。精度看步距，步距越小越光，但程序跑得越慢。",
                    {},
                    {"宏程序"},
                    {{kLi, "步距0.1对小椭圆够了，大椭圆可以按角度等分。"}},
                    {kLi, kWang},
                    {},
                    210});
    list.push_back({kZhang,
                    2 * kDay,
                    "加工中心换刀后，对刀要查这三样",
                    "一查刀长补偿号和刀号对不对应；二查半径补偿值有没有清零；三查工件坐标系有没有"
                    "被改动。每次换刀都走一遍，比撞刀后再找原因省事。",
                    {},
                    {"加工中心"},
                    {},
                    {},
                    {},
                    39});
    list.push_back({kLi,
                    3 * kDay,
                    "一台老车床的翻新",
                    "车间角落里这台老车床，导轨重新刮研，换了主轴轴承，又能干活了：\n图片0\n"
                    "刮研花了两个周末，现在车出来的活圆柱度在0.01以内。",
                    {p(Subject::Lathe)},
                    {"设备维护", "普通车床"},
                    {{kZhang, "刮研是真功夫，现在会的人越来越少了。", {}, {demo::kPhone}}},
                    {demo::kPhone, kZhang, kWang},
                    {},
                    156});
    list.push_back({kWang,
                    4 * kDay,
                    "模数3蜗杆，法向齿厚怎么量",
                    "用齿厚游标卡尺，高度尺调到齿顶高，卡尺测的是法向齿厚。模数3的蜗杆，法向齿厚"
                    "理论值4.71左右，留0.05到0.1的余量精车。\n图片0",
                    {p(Subject::Gear)},
                    {"蜗杆加工"},
                    {},
                    {kLi},
                    {demo::kPhone},
                    77});
    list.push_back({kChen,
                    6 * kDay,
                    "切断刀总是崩，是什么原因",
                    "切断直径50的45钢，刀宽4毫米，转速400，总是切到一半就崩刃。",
                    {},
                    {"切槽与切断"},
                    {{kZhang,
                      "刀尖要对中心，高了低了都容易崩；进给别停顿，一口气切下去。",
                      {{kChen, kZhang, "刀尖可能低了，明天对一下中心。"}}}},
                    {},
                    {},
                    52});
    list.push_back({kZhang,
                    10 * kDay,
                    "薄壁套车削变形的对策",
                    "薄壁件用扇形软爪或者开口套夹持，分粗精车，粗车后松一下卡爪再轻轻夹紧精车。",
                    {},
                    {"薄壁件车削", "工件装夹"},
                    {},
                    {kChen},
                    {},
                    98});
    list.push_back({kLi,
                    20 * kDay,
                    "FANUC系统参数备份别忘了",
                    "换电池、换主板之前，先把参数、程序、螺补数据都备份到卡上，恢复时省大事。",
                    {},
                    {"数控系统调试"},
                    {},
                    {},
                    {},
                    31});
    list.push_back({kWang,
                    45 * kDay,
                    "车床主轴转速怎么选",
                    "按切削速度算：n = 1000v / (πD)。硬质合金车45钢，v取100到150米每分钟。",
                    {},
                    {"切削参数"},
                    {},
                    {kLi},
                    {},
                    120});
    list.push_back({kChen,
                    75 * kDay,
                    "学徒第一年，记下的几句话",
                    "量具轻拿轻放；先对刀再开机；不懂就问，别猜。",
                    {},
                    {"普通车床", "量具使用"},
                    {},
                    {kWang, kZhang},
                    {},
                    66});
    list.push_back({kZhang,
                    200 * kDay,
                    "公差配合：H7/g6为什么常用",
                    "间隙配合里最常见的一种，间隙小，定心好，装拆也方便，适合滑动轴承和定位销。",
                    {},
                    {"公差配合"},
                    {},
                    {},
                    {},
                    24});
    list.push_back({kLi,
                    400 * kDay,
                    "CAD/CAM出的程序，上机前看什么",
                    "先空运行看轨迹，再看进刀点和安全高度，最后单段试切第一件。",
                    {},
                    {"CAD/CAM"},
                    {},
                    {},
                    {},
                    18});
    return list;
}

// A banner has a drawn picture, a title, and an HTML fragment for its page body.
struct Banner {
    Subject picture;
    const char* title;
    const char* page;
};

// Each banner's position is its index in this array: 0, 1 and 2.
const Banner kBanners[] = {
    {Subject::BannerLathe, "车工安全操作规程",
     "<p>开机前检查卡盘扳手已取下；工作时不戴手套；长发盘起；测量时停车。</p>"},
    {Subject::BannerThread, "常用螺纹加工速查",
     "<p>M24×2：牙深1.3；M30×3.5：牙深2.15；Tr40×6：牙深3.5。</p>"},
    {Subject::BannerGear, "数控车床日常保养",
     "<p>每班：清理铁屑、检查润滑油位；每周：清洁过滤网；每年：检查导轨精度。</p>"},
};

// The title and body are inserted verbatim; the title appears both in <title> and in <h1>.
std::string bannerPage(const char* title, const char* body) {
    return std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + title +
           "</title></head><body><h1>" + title + "</h1>" + body + "</body></html>";
}

class ForumSeed {
  public:
    explicit ForumSeed(Services& services) : services_(services), store_(services.store) {}

    // All posts are stored first and then the banners; the first failure ends the run with false.
    bool run() {
        for (const auto& post : posts()) {
            if (!addPost(post)) {
                return false;
            }
        }
        int position = 0;
        for (const auto& banner : kBanners) {
            // The picture and the page are stored as files, and their returned names become the
            // banner row's picture and url.
            const auto picture =
                storeFile(store_, "banners", "banner", "png", pictures::draw(banner.picture));
            const auto html =
                storeFile(store_, "pages", "banner", "html", bannerPage(banner.title, banner.page));
            if (!picture || !html ||
                !store_.db().executeUpdate(
                    "insert into banners(picture, url, title, position) values(?, ?, ?, ?)",
                    {*picture, *html, banner.title, position++})) {
                return false;
            }
        }
        return true;
    }

  private:
    std::optional<std::int64_t> user(const char* phone) {
        const auto found = accounts::findByPhone(store_, phone);
        return found ? std::optional(found->id) : std::nullopt;
    }

    // Steps run in this order: the author, the pictures, the tags, the post itself, the view
    // count, stars, follows, then comments with their replies. The first failure returns false,
    // and what was already written stays.
    bool addPost(const SeedPost& seed) {
        const auto author = user(seed.author);
        if (!author) {
            return false;
        }
        // `age` counts back from now, so the first post, aged 10 * kMinute, is dated ten kMinute
        // before the seed runs.
        const double created = services_.now() - seed.age;
        forum::NewPost post{
            .userId = *author, .title = seed.title, .content = seed.body, .createdAt = created};
        std::vector<std::string> names;
        for (std::size_t i = 0; i < seed.pictures.size(); ++i) {
            const std::string name = "图片" + std::to_string(i);
            const auto stored = storeFile(store_, "posts", "seed", "png", seed.pictures[i]);
            if (!stored) {
                return false;
            }
            post.pictures.emplace_back(name, *stored);
            names.push_back(name);
        }
        // picOccupy is set only when the post has pictures, as a compact JSON list of the names in
        // order.
        if (!names.empty()) {
            post.picOccupy = core::toCompactJson(names);
        }
        // Tag names with no row in skill_tags are skipped.
        for (const char* tag : seed.tags) {
            auto rows = store_.db().executeQuery("select id from skill_tags where name = ?", {tag});
            if (rows.next()) {
                post.tags.push_back(rows.integer("id"));
            }
        }
        const auto id = forum::createPost(store_, post);
        if (!id) {
            return false;
        }
        auto& db = store_.db();
        // The view count is written after creation, replacing whatever value createPost stored.
        if (!db.executeUpdate("update articles set view_count = ? where id = ?",
                              {seed.views, *id})) {
            return false;
        }
        for (const char* phone : seed.starredBy) {
            const auto who = user(phone);
            if (!who ||
                !db.executeUpdate("insert into article_stars(article_id, user_id) values(?, ?)",
                                  {*id, *who})) {
                return false;
            }
        }
        for (const char* phone : seed.followedBy) {
            const auto who = user(phone);
            if (!who || !db.executeUpdate("insert into article_follows(article_id, user_id, "
                                          "created_at) values(?, ?, ?)",
                                          {*id, *who, created + kMinute})) {
                return false;
            }
        }
        // `when` is passed to addComment by reference: each comment adds 7 kMinute and each reply
        // 3 more, so a comment comes after the previous comment's replies. For a post at T: first
        // comment at T+7, its reply at T+10, second comment at T+17.
        double when = created;
        for (const auto& comment : seed.comments) {
            when += 7 * kMinute;
            if (!addComment(*id, comment, when)) {
                return false;
            }
        }
        return true;
    }

    bool addComment(std::int64_t articleId, const SeedComment& seed, double& when) {
        const auto from = user(seed.from);
        if (!from) {
            return false;
        }
        const auto id = forum::addComment(store_, {.articleId = articleId,
                                                   .userId = *from,
                                                   .content = seed.text,
                                                   .createdAt = std::min(when, services_.now())});
        if (!id) {
            return false;
        }
        auto& db = store_.db();
        for (const char* phone : seed.starredBy) {
            const auto who = user(phone);
            if (!who ||
                !db.executeUpdate("insert into comment_stars(comment_id, user_id) values(?, ?)",
                                  {*id, *who})) {
                return false;
            }
        }
        for (const char* phone : seed.collectedBy) {
            const auto who = user(phone);
            if (!who || !db.executeUpdate("insert into comment_collects(comment_id, user_id, "
                                          "created_at) values(?, ?, ?)",
                                          {*id, *who, services_.now()})) {
                return false;
            }
        }
        // Replies share the comment's group id and are addressed to the author of the entry they
        // answer; they advance the same clock as the comments.
        for (const auto& reply : seed.replies) {
            const auto replier = user(reply.from);
            const auto to = user(reply.to);
            when += 3 * kMinute;
            if (!replier || !to ||
                !forum::addComment(store_, {.articleId = articleId,
                                            .userId = *replier,
                                            .content = reply.text,
                                            .createdAt = std::min(when, services_.now()),
                                            .groupId = *id,
                                            .toUserId = *to})) {
                return false;
            }
        }
        return true;
    }

    Services& services_;
    Store& store_;
};

bool seedForum(Services& services) {
    return ForumSeed(services).run();
}

const SeedRegistration kForumSeed("forum", 40, seedForum);

}  // namespace
}  // namespace devserver
