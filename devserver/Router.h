#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/Forms.h"
#include "devserver/Reply.h"
#include "protocol/Operations.h"

namespace devserver {

class Request;

using Access = protocol::Access;
using Handler = std::function<Reply(Request&)>;

// One operation of the protocol table and its handler. A SignedIn operation needs the access code
// of a signed-in user: a missing, unknown or retired one gets 501. When the request carries the
// entry's caller field ("uId", "ssUId"), it must name the access code's user, or the request is
// refused (500); handlers take the caller from Request::callerId(), never from that field. A
// Public operation ignores any access code it carries.
struct Operation {
    const protocol::Operation* entry = nullptr;
    Handler handler;
    // For a Public operation with file parts: whether the request, as far as its fields came, may
    // keep them (a SignedIn one may when its caller is resolved). Unset: it may not.
    std::function<bool(Request&)> admitsFiles{};
    // Whether a success writes a text (a post, a comment, feedback): the caller's texts are
    // bounded per day (Bounds::textsPerDay), past which it is told to wait.
    bool writesText = false;
};

// What an operation is besides its handler (Operation's members of those names).
struct OperationOptions {
    std::function<bool(Request&)> admitsFiles{};
    bool writesText = false;
};

// The operation of an entry whose handler takes the request's form as the entry's record:
//
//     Reply deletePost(Request& request, const protocol::Request<protocol::article::kDelete>&
//     form); on<protocol::article::kDelete>(deletePost)
//
// The form is read (readForm: its fields, its shared forms' rules) before the handler runs, and a
// form that cannot be read is refused with its reason; file parts stay on the request.
template <const protocol::Operation& Entry, class Handle>
Operation on(Handle handle, OperationOptions options = {}) {
    return {.entry = &Entry,
            .handler = [handle = std::move(handle)](Request& request) -> Reply {
                const auto form = readForm<Entry>(request);
                if (!form) {
                    return form.refusal();
                }
                return handle(request, *form);
            },
            .admitsFiles = std::move(options.admitsFiles),
            .writesText = options.writesText};
}

// The operations of the scripts (a script -> its types). The server dispatches each request here:
// the operation is found, the caller is resolved from "access_code" as its entry's access says,
// and the handler answers, reading only the fields the entry names.
class Router {
  public:
    // Every operation registered with ScriptRegistration.
    static const Router& builtIn();

    // Adds operations. An entry registered twice, or one without a handler, is a programming error
    // and aborts.
    void add(std::vector<Operation> operations);

    // The answer to one request; an unknown script or type is refused (500 "FAIL").
    Reply dispatch(Request& request) const;
    // The file parts a request may keep, by field name, from the fields that came before its first
    // one: its operation's, once its caller is checked as dispatch() checks it (Operation::
    // admitsFiles for a Public one); none for anything else.
    std::vector<std::string> fileFields(Request& request) const;

    const Operation* find(std::string_view script, int type) const;

  private:
    std::map<std::string, std::map<int, Operation>, std::less<>> scripts_;
};

// Registers operations in Router::builtIn() before main runs. One per script file, at namespace
// scope:
//
//     const ScriptRegistration kUserScript({
//         on<protocol::user::kChangeNickName>(changeNickName),
//     });
class ScriptRegistration {
  public:
    explicit ScriptRegistration(std::vector<Operation> operations);
};

}  // namespace devserver
