/*
 * Follows redirects by hand, one blocking curl easy handle per hop, so each Location can be
 * checked against the policy before it is taken. Each hop asks for byte 0 only, and its write
 * callback refuses the body, so only the status and Location count, while the progress callback
 * watches the stop flag.
 */
#include "platform/net/RedirectWalk.h"

#include <curl/curl.h>

#include <memory>

namespace net {

namespace {

// Serves both as the connect limit and as the time spent under 1 byte per second after which a hop
// gives up.
constexpr long kTimeoutSeconds = 30;

// The body is not wanted: the first byte of it ends the hop.
size_t refuseBody(char*, size_t, size_t, void*) {
    // Returning fewer bytes than offered makes curl end the transfer; the status and redirect URL
    // are still read afterwards.
    return 0;
}

int checkStop(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Nonzero aborts the transfer; without a flag a hop is never stopped this way.
    return stop && static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

}  // namespace

RedirectWalk walkRedirects(const std::string& url, Redirects policy,
                           const std::atomic<bool>* stop) {
    RedirectWalk walk;
    walk.url = url;
    // Hops 0 to 9 follow up to 10 redirects; a redirect answered at hop 10 is refused.
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(),
                                                                 curl_easy_cleanup);
        if (!easy) {
            // If no handle can be made, the walk ends where it got, without counting as refused.
            return walk;
        }
        CURL* e = easy.get();
        curl_easy_setopt(e, CURLOPT_URL, walk.url.c_str());
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Tornivo");
        curl_easy_setopt(e, CURLOPT_RANGE, "0-0");
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, refuseBody);
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, checkStop);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(stop));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kTimeoutSeconds);
        curl_easy_perform(e);
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        const char* location = nullptr;
        curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location);
        // A failed or stopped hop leaves status 0 or a status that does not redirect, so the walk
        // ends with url at the address being asked.
        if (!isRedirectStatus(status) || !location || (stop && *stop)) {
            return walk;
        }
        if (hop == kMaxRedirects || !redirectAllowed(policy, walk.url, location)) {
            walk.refused = true;
            walk.target = location;
            return walk;
        }
        walk.url = location;
    }
    return walk;
}

}  // namespace net
