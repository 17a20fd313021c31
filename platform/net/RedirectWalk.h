#pragma once

#include <atomic>
#include <string>

#include "platform/net/HttpClient.h"

namespace net {

// Where a GET of `url` leads when redirects are followed as `policy` allows (at most 10): asked
// hop by hop on the calling thread, blocking, for readers that run on threads of their own and
// whose library would follow any redirect by itself. Each hop asks for one byte and reads none.
struct RedirectWalk {
    std::string url;       // the last address reached: it answered with something else
    bool refused = false;  // a redirect the policy does not allow (to `target`), or too many
    std::string target;
};
// `stop`, when given, ends a hop at once when it becomes true (url is then the address that was
// being asked).
RedirectWalk walkRedirects(const std::string& url, Redirects policy,
                           const std::atomic<bool>* stop = nullptr);

}  // namespace net
