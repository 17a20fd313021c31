#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devserver/Files.h"
#include "devserver/HashPool.h"
#include "devserver/Services.h"
#include "protocol/Operations.h"

namespace devserver {

// A file part of a multipart request, in a file of its own while the request lasts (a handler
// that keeps it moves it into place: storeUploadedFile).
struct UploadedFile {
    std::string field;
    std::string fileName;
    std::string contentType;
    std::filesystem::path path;
    std::uint64_t size = 0;

    // Its bytes when it has at most `limit` of them (a picture); "" when it is larger or cannot
    // be read.
    std::string bytes(std::size_t limit = kMaxPictureBytes) const;
};

// One request as a handler sees it: the script, its form fields (url-encoded, or the text parts
// of a multipart body), its files, the caller resolved from "access_code", and the services.
class Request {
  public:
    Request(std::string script, std::vector<std::pair<std::string, std::string>> fields,
            std::vector<UploadedFile> files, Services& services, std::string baseUrl,
            std::string clientAddress = {});

    const std::string& script() const { return script_; }
    // The "type" field; nothing when it is missing or not a whole number.
    std::optional<int> type() const;

    bool has(std::string_view field) const;
    // The first value of the field, or "" when the request lacks it.
    std::string text(std::string_view field) const;
    // The first value of the field, or nothing when the request lacks it.
    std::optional<std::string_view> value(std::string_view field) const;
    // The field as a whole decimal number ("-12", "7"), or nothing (missing, empty, other text).
    std::optional<long long> integer(std::string_view field) const;
    // The first file part under that field name, or null.
    const UploadedFile* file(std::string_view field) const;
    // Every file part under that field name, in the order they came.
    std::vector<const UploadedFile*> files(std::string_view field) const;

    // The entry of the protocol table the request was dispatched as (null before, and for a
    // request made outside the router). A handler reads only the fields its entry names: a debug
    // build stops at any other.
    const protocol::Operation* operation() const { return operation_; }
    void setOperation(const protocol::Operation* operation) { operation_ = operation; }

    // The key the send carries (protocol::kSendKeyHeader), as sent; "" when it carries none.
    const std::string& sendKey() const { return sendKey_; }
    void setSendKey(std::string key) { sendKey_ = std::move(key); }

    // The signed-in user who sent the request (0 for Public operations, where nobody is resolved).
    std::int64_t callerId() const { return callerId_; }
    void setCallerId(std::int64_t id) { callerId_ = id; }

    Services& services() const { return services_; }
    Store& store() const;
    double now() const { return services_.now(); }

    // The peer's IP address, which the limits and SMS checks are bound to.
    const std::string& clientAddress() const { return clientAddress_; }

    // Where the request's password hashes run (none outside the server: they run in place), and
    // how to tell that its client has left.
    void setHashing(HashPool* pool, std::function<bool()> clientGone);
    // A place for one password hash of this client, or none (HashPool::reserve): the request is
    // then answered "try later" at once, not queued.
    std::optional<HashPool::Slot> reserveHash() const;
    // Runs the hash in its place and waits for it; Gone, without hashing, when the client left
    // before its turn. Never called inside a transaction.
    HashPool::Outcome hash(const HashPool::Slot& slot, const std::function<void()>& work) const;

    // "http://HOST:PORT", the address the server answers on.
    const std::string& baseUrl() const { return baseUrl_; }
    // The address of a stored file ("avatars/3-1a2b.png" -> BASE/files/avatars/3-1a2b.png); an
    // outside address (a QQ avatar) is returned as it is, and "" stays "".
    std::string fileUrl(std::string_view stored) const;

  private:
    void expectDeclared(std::string_view field) const;

    std::string script_;
    std::vector<std::pair<std::string, std::string>> fields_;
    std::vector<UploadedFile> files_;
    Services& services_;
    std::string baseUrl_;
    std::string clientAddress_;
    HashPool* hashPool_ = nullptr;
    std::function<bool()> clientGone_;
    std::int64_t callerId_ = 0;
    const protocol::Operation* operation_ = nullptr;
    std::string sendKey_;
};

}  // namespace devserver
