/*
 * Stores shared programs and reads them back by token and by numbered piece. keep writes one
 * shared_programs row and then the source in kPartBytes pieces, all in one transaction. find maps
 * a token to that row's id and title, and part fetches one piece by the id and its position.
 */
#include "devserver/Programs.h"

#include <span>

#include "devserver/Files.h"
#include "devserver/Secrets.h"
#include "devserver/Store.h"

namespace devserver::programs {

Kept keep(Services& services, std::int64_t userId, const std::string& title,
          std::string_view source, double now) {
    // The quota counts the title and source bytes together.
    const auto size = static_cast<std::int64_t>(title.size() + source.size());
    auto& db = services.store.db();
    sql::Transaction tx(db);
    // When no transaction can be begun, the default outcome, NotStored, is returned.
    if (!tx) {
        return {};
    }
    if (!fitsQuota(services, userId, size)) {
        return {.outcome = Kept::OverQuota};
    }
    std::string token = secrets::randomHex(16);
    const auto program = db.executeUpdate(
        "insert into shared_programs(user_id, token, title, size, created_at) "
        "values(?, ?, ?, ?, ?)",
        {userId, token, title, size, now});
    if (!program) {
        return {};
    }
    // A 150000-byte source gives positions 0, 1 and 2, of 65536, 65536 and 18928 bytes; an empty
    // source stores no part at all.
    for (std::size_t at = 0, position = 0; at < source.size(); at += kPartBytes, ++position) {
        // Bytes, since a part may end inside a character.
        const std::string_view piece = source.substr(at, kPartBytes);
        if (!db.executeUpdate(
                "insert into shared_program_parts(program_id, position, bytes) "
                "values(?, ?, ?)",
                {program.lastInsertId, static_cast<std::int64_t>(position),
                 std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size())})) {
            // A failed piece returns NotStored before commit is reached, so the program row is
            // never committed.
            return {};
        }
    }
    if (!tx.commit()) {
        return {};
    }
    return {.outcome = Kept::Stored, .token = std::move(token)};
}

std::optional<Found> find(Store& store, std::string_view token) {
    auto rows =
        store.db().executeQuery("select id, title from shared_programs where token = ?", {token});
    if (!rows.next()) {
        return std::nullopt;
    }
    return Found{rows.integer("id"), rows.text("title").value_or("")};
}

Part part(Store& store, std::int64_t programId, std::int64_t position) {
    auto rows = store.db().executeQuery(
        "select bytes from shared_program_parts where program_id = ? and position = ?",
        {programId, position});
    if (!rows.next()) {
        // No row and no failure means the position lies past the last piece.
        return {.failed = rows.failed()};
    }
    return {.bytes = rows.text("bytes").value_or("")};
}

}  // namespace devserver::programs
