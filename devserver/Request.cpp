/*
 * Gives a handler read access to one request's fields and uploaded files, and routes its password
 * hashes. Each lookup by field name passes through expectDeclared, which in a debug build stops
 * the process when the dispatched operation's entry does not name that field. integer and type
 * build on text and value. Hashes go through the pool only after setHashing has given one;
 * otherwise they run in place.
 */
#include "devserver/Request.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "devserver/Store.h"
#include "platform/core/Files.h"

namespace devserver {

std::string UploadedFile::bytes(std::size_t limit) const {
    // The size is checked first, so a file over the limit is never read.
    if (size > limit) {
        return {};
    }
    return core::readFile(path).value_or("");
}

Request::Request(std::string script, std::vector<std::pair<std::string, std::string>> fields,
                 std::vector<UploadedFile> files, Services& services, std::string baseUrl,
                 std::string clientAddress)
    : script_(std::move(script)),
      fields_(std::move(fields)),
      files_(std::move(files)),
      services_(services),
      baseUrl_(std::move(baseUrl)),
      clientAddress_(std::move(clientAddress)) {}

void Request::expectDeclared([[maybe_unused]] std::string_view field) const {
#ifndef NDEBUG
    // A request with no operation set, made outside the router, is not checked.
    if (operation_ && !protocol::declares(*operation_, field)) {
        std::fprintf(stderr,
                     "tornivo-devserver: %s type %d reads the field \"%.*s\", which its entry "
                     "does not name\n",
                     script_.c_str(), operation_->type, static_cast<int>(field.size()),
                     field.data());
        std::abort();
    }
#endif
}

std::optional<int> Request::type() const {
    const auto value = integer("type");
    // A number outside the int range, such as "4294967296", counts as no type.
    if (!value || *value < INT32_MIN || *value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

bool Request::has(std::string_view field) const {
    return value(field).has_value();
}

std::string Request::text(std::string_view field) const {
    return std::string(value(field).value_or(std::string_view()));
}

std::optional<std::string_view> Request::value(std::string_view field) const {
    expectDeclared(field);
    // The first pair with the name wins, so a repeated field's later values are never seen.
    for (const auto& [name, value] : fields_) {
        if (name == field) {
            return std::string_view(value);
        }
    }
    return std::nullopt;
}

std::optional<long long> Request::integer(std::string_view field) const {
    const std::string value = text(field);
    long long number = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, number);
    // "-12" gives -12, but "12a" stops early and " 7" fails to start, so both give nothing, as
    // does a value too large for long long.
    if (value.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return number;
}

const UploadedFile* Request::file(std::string_view field) const {
    expectDeclared(field);
    for (const auto& file : files_) {
        if (file.field == field) {
            return &file;
        }
    }
    return nullptr;
}

std::vector<const UploadedFile*> Request::files(std::string_view field) const {
    expectDeclared(field);
    std::vector<const UploadedFile*> found;
    for (const auto& file : files_) {
        if (file.field == field) {
            found.push_back(&file);
        }
    }
    return found;
}

void Request::setHashing(HashPool* pool, std::function<bool()> clientGone) {
    hashPool_ = pool;
    clientGone_ = std::move(clientGone);
}

std::optional<HashPool::Slot> Request::reserveHash() const {
    // With no pool, HashPool::Slot::unpooled() is returned, so reserving never refuses.
    return hashPool_ ? hashPool_->reserve(clientAddress_) : HashPool::Slot::unpooled();
}

HashPool::Outcome Request::hash(const HashPool::Slot& slot,
                                const std::function<void()>& work) const {
    if (!hashPool_) {
        // Without a pool, the work runs on the caller's thread and never comes out Gone.
        work();
        return HashPool::Outcome::Done;
    }
    return hashPool_->run(slot, clientGone_, work);
}

Store& Request::store() const {
    return services_.store;
}

std::string Request::fileUrl(std::string_view stored) const {
    // "" and outside http or https addresses come back unchanged, while "avatars/3.png" becomes
    // baseUrl + "/files/avatars/3.png".
    if (stored.empty() || stored.starts_with("http://") || stored.starts_with("https://")) {
        return std::string(stored);
    }
    return baseUrl_ + "/files/" + std::string(stored);
}

}  // namespace devserver
