// The demo account and a few other machinists, each with an avatar drawn here.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "devserver/Accounts.h"
#include "devserver/Files.h"
#include "devserver/Secrets.h"
#include "devserver/Seed.h"
#include "devserver/Store.h"
#include "devserver/seed/DemoAccount.h"
#include "platform/core/Files.h"

namespace devserver {
namespace {

struct Colour {
    std::uint8_t r, g, b;
};

struct SeedUser {
    const char* phone;
    const char* password;  // null: none yet (a reset gives one)
    const char* name;
    int sex;
    Colour background;
    Colour chuck;
    std::vector<const char*> tags;
};

// A lathe chuck seen from the front: a ring with three jaws, on a plain background.
std::string drawAvatar(Colour background, Colour chuck) {
    // The avatar is a 120 by 120 square stored row by row at three bytes a pixel, so the buffer
    // holds 120 * 120 * 3 = 43200 bytes.
    constexpr int kSide = 120;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kSide) * kSide * 3);
    // The centre falls at 59.5, between pixels 59 and 60, so the drawing is symmetric about the
    // middle of the square.
    const double centre = (kSide - 1) / 2.0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double dx = x - centre;
            const double dy = y - centre;
            const double r = std::hypot(dx, dy);
            // Three jaws every 120 degrees, from the bore to the ring.
            bool jaw = false;
            for (int k = 0; k < 3; ++k) {
                // The axes lie at 90, 210 and 330 degrees; with y growing downward, the first jaw
                // points straight down in the picture.
                const double axis = std::numbers::pi / 2 + k * 2 * std::numbers::pi / 3;
                // The pixel is rotated into the jaw's frame: `along` is its distance along the
                // axis and `across` its offset to either side. For example, dx 0 and dy 20 with k
                // 0 gives along 20 and across 0, which is inside the jaw.
                const double along = dx * std::cos(axis) + dy * std::sin(axis);
                const double across = -dx * std::sin(axis) + dy * std::cos(axis);
                // Each jaw is a bar 30 long (12 to 42 from the centre) and 14 wide; it reaches
                // past the ring's inner edge at 40, and where they overlap both take the chuck
                // colour.
                jaw = jaw || (along > 12 && along < 42 && std::abs(across) < 7);
            }
            const bool ring = r >= 40 && r <= 50;
            // The body between radius 10 and 40 is shaded halfway between the two colours; inside
            // radius 10 the background shows through as the bore.
            const bool body = r < 40 && r > 10;
            Colour c = background;
            if (ring || jaw) {
                c = chuck;
            } else if (body) {
                // Each channel is the mean of the two colours; the uint8 values are promoted to
                // int before adding, so the largest sum is 510 and 255 after halving still fits a
                // byte.
                c = {static_cast<std::uint8_t>((background.r + chuck.r) / 2),
                     static_cast<std::uint8_t>((background.g + chuck.g) / 2),
                     static_cast<std::uint8_t>((background.b + chuck.b) / 2)};
            }
            // Row-major index: pixel (x, y) starts at byte (y * 120 + x) * 3.
            auto* pixel = &rgb[(static_cast<std::size_t>(y) * kSide + x) * 3];
            pixel[0] = c.r;
            pixel[1] = c.g;
            pixel[2] = c.b;
        }
    }
    return encodePng(kSide, kSide, rgb);
}

// Names with no row in skill_tags are skipped, so the result can be shorter than `names`; the
// found ids keep the order of the names.
std::vector<std::int64_t> tagIds(Store& store, const std::vector<const char*>& names) {
    std::vector<std::int64_t> ids;
    for (const char* name : names) {
        auto rows = store.db().executeQuery("select id from skill_tags where name = ?", {name});
        if (rows.next()) {
            ids.push_back(rows.integer("id"));
        }
    }
    return ids;
}

// Seeds the users in list order and returns false at the first one that fails; the users before it
// are not undone here.
bool seedAccounts(Services& services) {
    const std::vector<SeedUser> users = {
        {demo::kPhone,
         demo::kPassword,
         demo::kName,
         1,
         {38, 50, 56},
         {176, 190, 197},
         {"数控车床", "宏程序", "螺纹车削"}},
        {"13912345601",
         nullptr,
         "数控小李",
         1,
         {14, 186, 244},
         {236, 239, 241},
         {"数控车床", "G代码编程", "CAD/CAM"}},
        {"13912345602",
         nullptr,
         "螺纹王师傅",
         1,
         {121, 85, 72},
         {255, 204, 128},
         {"螺纹车削", "梯形螺纹", "蜗杆加工", "刀具刃磨"}},
        {"13912345603",
         nullptr,
         "车间张工",
         1,
         {46, 125, 50},
         {200, 230, 201},
         {"加工中心", "夹具设计", "公差配合"}},
        {"13912345604",
         nullptr,
         "学徒小陈",
         0,
         {255, 51, 68},
         {255, 235, 238},
         {"普通车床", "量具使用", "机械制图"}},
    };
    auto& store = services.store;
    for (const auto& seed : users) {
        // Hashing is slow on purpose: only the password someone knows is hashed.
        const auto hash = seed.password
                              ? secrets::hashPassword(seed.password, services.passwordHashing)
                              : std::optional<std::string>(secrets::kNoPasswordHash);
        // A failed hash leaves `id` empty, and that user fails like a failed create.
        const auto id = hash ? accounts::create(services, {.phone = seed.phone,
                                                           .passwordHash = *hash,
                                                           .name = seed.name,
                                                           .sex = seed.sex})
                             : std::nullopt;
        // The account is read back after creation because replaceAvatar takes the account record,
        // not just its id.
        const auto user = id ? accounts::find(store, *id) : std::nullopt;
        if (!user || !accounts::setTags(store, *id, tagIds(store, seed.tags)) ||
            !accounts::replaceAvatar(store, *user, drawAvatar(seed.background, seed.chuck))) {
            return false;
        }
    }
    return true;
}

const SeedRegistration kAccountsSeed("accounts", 20, seedAccounts);

// The avatar of the QQ account of the person at the terminal: tornivo gives its address as
// SERVER/files/qq-avatar.png.
bool seedQQAvatar(Services& services) {
    // The picture goes straight to the store's files directory under a fixed name, not through
    // storeFile as the other avatars do.
    return core::writeFileAtomically(services.store.filesDir() / "qq-avatar.png",
                                     drawAvatar({18, 183, 245}, {255, 255, 255}));
}

const SeedRegistration kQQAvatarSeed("qq-avatar", 20, seedQQAvatar);

}  // namespace
}  // namespace devserver
