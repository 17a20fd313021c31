#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "devserver/Reply.h"

namespace devserver {

class Request;

// Who may send an operation.
enum class Access {
    // Sent by a signed-out person (sign-in, registration, SMS codes, password reset): any access
    // code the request carries is ignored, since the app keeps a retired one after a forced
    // sign-out and sends it along.
    Public,
    // Needs the access code of a signed-in user: a missing, unknown or retired one gets 501.
    SignedIn,
};

using Handler = std::function<Reply(Request&)>;

// One "type" of a script.
struct Operation {
    int type = 0;
    Access access = Access::SignedIn;
    // The form field in which the client names itself ("uId", "ssUId"), or null. When the request
    // carries it, it must name the access code's user; otherwise the request is refused (500).
    // Handlers take the caller from Request::callerId(), never from this field.
    const char* callerField = nullptr;
    Handler handler;
};

// The operations of the scripts ("User.php" -> its types). The server dispatches each request
// here: the operation is found, the caller is resolved from "access_code" as its Access says, and
// the handler answers.
class Router {
  public:
    // Every script registered with ScriptRegistration.
    static const Router& builtIn();

    // Adds a script's operations. A (script, type) pair registered twice is a programming error
    // and aborts.
    void add(const std::string& script, std::vector<Operation> operations);

    // The answer to one request; an unknown script or type is refused (500 "FAIL").
    Reply dispatch(Request& request) const;

    const Operation* find(const std::string& script, int type) const;

  private:
    std::map<std::string, std::map<int, Operation>, std::less<>> scripts_;
};

// Registers a script's operations in Router::builtIn() before main runs. One per script file,
// at namespace scope:
//
//     const ScriptRegistration kUserScript("User.php", {
//         {.type = 2, .access = Access::SignedIn, .callerField = "uId", .handler = changeNickName},
//     });
class ScriptRegistration {
  public:
    ScriptRegistration(const std::string& script, std::vector<Operation> operations);
};

}  // namespace devserver
