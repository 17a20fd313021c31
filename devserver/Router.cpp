#include "devserver/Router.h"

#include <cstdio>
#include <cstdlib>

#include "devserver/Accounts.h"
#include "devserver/Request.h"

namespace devserver {

namespace {

Router& registry() {
    static Router router;
    return router;
}

}  // namespace

const Router& Router::builtIn() {
    return registry();
}

void Router::add(const std::string& script, std::vector<Operation> operations) {
    auto& types = scripts_[script];
    for (auto& operation : operations) {
        if (!operation.handler || !types.emplace(operation.type, std::move(operation)).second) {
            std::fprintf(stderr, "tornivo-devserver: %s type %d registered twice or empty\n",
                         script.c_str(), operation.type);
            std::abort();
        }
    }
}

const Operation* Router::find(const std::string& script, int type) const {
    const auto types = scripts_.find(script);
    if (types == scripts_.end()) {
        return nullptr;
    }
    const auto operation = types->second.find(type);
    return operation == types->second.end() ? nullptr : &operation->second;
}

Reply Router::dispatch(Request& request) const {
    const auto type = request.type();
    const Operation* operation = type ? find(request.script(), *type) : nullptr;
    if (!operation) {
        return Reply::fail();
    }
    if (operation->access == Access::SignedIn) {
        const auto caller =
            accounts::userForAccessCode(request.services(), request.text("access_code"));
        if (!caller) {
            return Reply::signedOut();
        }
        request.setCallerId(*caller);
        if (operation->callerField && request.has(operation->callerField) &&
            request.text(operation->callerField) != std::to_string(*caller)) {
            return Reply::fail();
        }
    }
    return operation->handler(request);
}

ScriptRegistration::ScriptRegistration(const std::string& script,
                                       std::vector<Operation> operations) {
    registry().add(script, std::move(operations));
}

}  // namespace devserver
