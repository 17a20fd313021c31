/*
 * Keeps one process-wide table of operations, filled by ScriptRegistration objects, and answers
 * each request from it. dispatch() looks the operation up by script and type, records its entry on
 * the request, resolves a SignedIn caller from the access code, and only then runs the handler
 * through send_keys::answerOnce, which wraps the text counting of runCountingTexts. fileFields()
 * repeats the same lookup and caller check to decide which file parts a request may keep.
 */
#include "devserver/Router.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "devserver/Accounts.h"
#include "devserver/Limits.h"
#include "devserver/Request.h"
#include "devserver/SendKeys.h"

namespace devserver {

namespace {

// A function-local static is built on its first call, so a ScriptRegistration in any other file
// can add to it during static initialization, whatever order the files' statics start in;
// builtIn() hands out this same object.
Router& registry() {
    static Router router;
    return router;
}

}  // namespace

const Router& Router::builtIn() {
    return registry();
}

void Router::add(std::vector<Operation> operations) {
    for (auto& operation : operations) {
        const protocol::Operation* entry = operation.entry;
        if (!entry) {
            std::fprintf(stderr, "tornivo-devserver: an operation without its entry\n");
            std::abort();
        }
        const std::string script(entry->script);
        // scripts_[script] makes the script's map on first use, and emplace keeps the first
        // operation of a type and reports false for a second, which aborts; an empty handler
        // aborts before anything is stored.
        if (!operation.handler ||
            !scripts_[script].emplace(entry->type, std::move(operation)).second) {
            std::fprintf(stderr, "tornivo-devserver: %s type %d registered twice or empty\n",
                         script.c_str(), entry->type);
            std::abort();
        }
    }
}

const Operation* Router::find(std::string_view script, int type) const {
    const auto types = scripts_.find(script);
    if (types == scripts_.end()) {
        return nullptr;
    }
    const auto operation = types->second.find(type);
    return operation == types->second.end() ? nullptr : &operation->second;
}

namespace {

// Resolves a SignedIn request's caller: nothing when it is refused, with the reply it gets.
std::optional<Reply> refusesCaller(Request& request, const protocol::Operation& entry) {
    if (entry.access != Access::SignedIn) {
        return std::nullopt;
    }
    const std::string code = request.text("access_code");
    const auto caller = accounts::userForAccessCode(request.services(), code);
    if (!caller) {
        return Reply::signedOut(code.empty() ? "no access code" : "access code unknown or retired");
    }
    request.setCallerId(*caller);
    // The field is compared as decimal text: caller 42 passes with "42" and is refused with "042",
    // while a request without the field passes.
    if (!entry.caller.empty() && request.has(entry.caller) &&
        request.text(entry.caller) != std::to_string(*caller)) {
        return Reply::fail(std::string(entry.caller) + " is not the signed-in user");
    }
    return std::nullopt;
}

// Runs the handler; a text it writes is counted against the caller's texts a day.
Reply runCountingTexts(const Operation& operation, Request& request) {
    if (!operation.writesText) {
        return operation.handler(request);
    }
    auto& services = request.services();
    const auto texts = limits::textsWritten(services);
    const std::string writer = std::to_string(request.callerId());
    // Counted before it is written, so that texts sent at once cannot pass the bound; taken back
    // when the text is refused.
    const auto taken = limits::take(services, texts, writer);
    if (!taken.event) {
        return Reply::tooManyTries(taken.wait, "texts a day used up, or not counted");
    }
    Reply reply = operation.handler(request);
    // Any reply but 200 gives the counted text back, so a refused post costs nothing against the
    // day's bound.
    if (reply.code != 200) {
        limits::uncount(services, *taken.event);
    }
    return reply;
}

}  // namespace

Reply Router::dispatch(Request& request) const {
    const auto type = request.type();
    // A request without a type finds nothing and is refused as an unknown operation.
    const Operation* operation = type ? find(request.script(), *type) : nullptr;
    if (!operation) {
        return Reply::fail("no such operation");
    }
    request.setOperation(operation->entry);
    if (auto refused = refusesCaller(request, *operation->entry)) {
        return std::move(*refused);
    }
    // A repeat of a send answered before is answered before it counts or runs anything.
    return send_keys::answerOnce(request, [&] { return runCountingTexts(*operation, request); });
}

std::vector<std::string> Router::fileFields(Request& request) const {
    const auto type = request.type();
    const Operation* operation = type ? find(request.script(), *type) : nullptr;
    if (!operation || operation->entry->files.empty()) {
        return {};
    }
    const protocol::Operation& entry = *operation->entry;
    request.setOperation(&entry);
    // A refused SignedIn caller gets no reply here; it only keeps its files out. A Public
    // operation needs admitsFiles set and answering true.
    const bool admitted = entry.access == Access::SignedIn
                              ? !refusesCaller(request, entry)
                              : operation->admitsFiles && operation->admitsFiles(request);
    std::vector<std::string> names;
    if (admitted) {
        protocol::forEachField(entry.files,
                               [&](std::string_view name, bool) { names.emplace_back(name); });
    }
    return names;
}

ScriptRegistration::ScriptRegistration(std::vector<Operation> operations) {
    registry().add(std::move(operations));
}

}  // namespace devserver
