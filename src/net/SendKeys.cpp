/*
 * Turns a send into a digest of its content (contentOf) and hands out the key kept for that digest
 * (keyFor), until answered drops it or it ages out. The kept entries sit in a deque ordered by
 * last send. keyFor first prunes entries past kKeptForSeconds, then moves a found entry to the
 * back or adds a new one, evicting from the front at kKept.
 */
#include "net/SendKeys.h"

#include <algorithm>
#include <cstdint>
#include <random>

#include "platform/core/Clock.h"
#include "platform/services/Sha256.h"
#include "protocol/Operations.h"

namespace {

// A piece of the content with its length in front, so that no two contents read alike.
void addPiece(std::string& content, std::string_view piece) {
    // Worked example: pieces "ab" then "c" give "2:ab1:c", while "a" then "bc" give "1:a2:bc", so
    // the same bytes split differently never produce the same content.
    content.append(std::to_string(piece.size())).append(":").append(piece);
}

// 32 hexadecimal digits: four 32-bit draws from std::random_device, each written as eight 4-bit
// digits, most significant first.
std::string newKey() {
    std::random_device device;
    std::string key;
    for (int word = 0; word < 4; ++word) {
        const std::uint32_t bits = device();
        static constexpr char kDigits[] = "0123456789abcdef";
        for (int shift = 28; shift >= 0; shift -= 4) {
            key.push_back(kDigits[(bits >> shift) & 0xf]);
        }
    }
    return key;
}

}  // namespace

std::string SendKeys::contentOf(std::string_view script, const net::FormFields& fields,
                                const std::vector<net::FilePart>& files) {
    std::string content;
    addPiece(content, script);
    for (const auto& [name, value] : fields) {
        // Leaving the access code out means the same send under a changed stored access code still
        // maps to the same content, and so to the same key.
        if (name != protocol::kAccessCodeField) {
            addPiece(content, name);
            addPiece(content, value);
        }
    }
    // A file by its digest: a shared program may be 64 MiB.
    for (const auto& file : files) {
        addPiece(content, file.name);
        addPiece(content, file.fileName);
        addPiece(content, file.contentType);
        addPiece(content, svc::sha256Hex(file.bytes));
    }
    return svc::sha256Hex(content);
}

std::string SendKeys::keyFor(const std::string& content) {
    const double now = core::Clock::shared()->now();
    // Expired entries go before the lookup, so content first sent 10 minutes ago or more gets a
    // new key; a found entry is moved whole, so `since` stays at its first send.
    std::erase_if(kept_, [now](const Kept& kept) { return now - kept.since >= kKeptForSeconds; });
    const auto found = std::find_if(kept_.begin(), kept_.end(),
                                    [&](const Kept& kept) { return kept.content == content; });
    Kept kept = found != kept_.end() ? std::move(*found) : Kept{content, newKey(), now};
    if (found != kept_.end()) {
        kept_.erase(found);
    }
    // A found entry was erased above, so reusing a key never evicts another; only a new one at 64
    // entries drops the front.
    if (kept_.size() >= kKept) {
        kept_.pop_front();
    }
    kept_.push_back(std::move(kept));
    return kept_.back().key;
}

void SendKeys::answered(const std::string& content) {
    std::erase_if(kept_, [&](const Kept& kept) { return kept.content == content; });
}
