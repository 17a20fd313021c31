/*
 * Gathers demo-data seeds registered at static-initialisation time and applies each one at most
 * once per data folder. Registrations append to a function-local list; runSeeds sorts a copy of it
 * by order, then by name. For each seed, a row in seeds_applied decides whether to skip it, and
 * otherwise the seed and the insert of its row run in one transaction.
 */
#include "devserver/Seed.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "devserver/Log.h"
#include "devserver/Store.h"

namespace devserver {

namespace {

struct Entry {
    const char* name;
    int order;
    SeedFunction seed;
};

std::vector<Entry>& entries() {
    // A function-local static is built on first use, so registrations from other files'
    // namespace-scope objects find it ready whatever order those files initialise in.
    static std::vector<Entry> list;
    return list;
}

}  // namespace

SeedRegistration::SeedRegistration(const char* name, int order, SeedFunction seed) {
    entries().push_back({name, order, seed});
}

bool runSeeds(Services& services, std::string& error) {
    auto list = entries();
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
        // Names compare as string_view, by content rather than by pointer, so seeds with equal
        // order run in name order.
        return std::tuple(a.order, std::string_view(a.name)) <
               std::tuple(b.order, std::string_view(b.name));
    });
    auto& db = services.store.db();
    for (const auto& entry : list) {
        auto applied = db.executeQuery("select 1 from seeds_applied where name = ?", {entry.name});
        const bool done = applied.next();
        applied.close();
        if (done) {
            continue;
        }
        sql::Transaction tx(db);
        // The seed's data and its seeds_applied row commit together, so a seed is recorded as
        // applied only when its own writes succeed.
        if (!tx || !entry.seed(services) ||
            !db.executeUpdate("insert into seeds_applied(name) values(?)", {entry.name}) ||
            !tx.commit()) {
            error = std::string("seed ") + entry.name + " failed: " + db.lastErrorMessage();
            return false;
        }
        services.log.line(std::string("seeded ") + entry.name);
    }
    return true;
}

}  // namespace devserver
