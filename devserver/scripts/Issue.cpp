// The skill-tag script: the skill tags (the server's skill categories).
#include "devserver/Accounts.h"
#include "devserver/Request.h"
#include "devserver/Router.h"
#include "devserver/Store.h"

namespace devserver {
namespace {

// Type 1: every skill tag, in the list's order. Registration asks for it signed out.
Reply listTags(Request& request, const protocol::NoFields&) {
    const auto tags = accounts::allTags(request.store());
    if (!tags) {
        return Reply::fail("the tags not read");
    }
    protocol::issue::Tags reply;
    for (const auto& tag : *tags) {
        reply.issues.push_back({.isuId = tag.id, .isuName = tag.name});
    }
    return Reply::ok(reply);
}

// Type 3: the caller's tags become "isuIds" (a JSON list of tag ids, in the order chosen).
Reply saveUserTags(Request& request, const protocol::issue::SaveTags& form) {
    auto& store = request.store();
    const auto tags = accounts::parseTagIds(store, form.isuIds);
    sql::Transaction tx(store.db());
    if (!tags) {
        return tags.refusal();
    }
    if (!tx || !accounts::setTags(store, request.callerId(), *tags) || !tx.commit()) {
        return Reply::fail("the tags not stored");
    }
    return Reply::ok();
}

const ScriptRegistration kIssueScript({
    on<protocol::issue::kTags>(listTags),
    on<protocol::issue::kSaveUserTags>(saveUserTags),
});

}  // namespace
}  // namespace devserver
