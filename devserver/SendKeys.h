#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "devserver/Reply.h"

namespace devserver {

class Request;

// The sends of each key being answered now. One server process owns its data folder, so a lock
// of its own per key keeps two requests of one key (a retry that comes while the first still
// runs) from running side by side: the second waits, then finds the first's reply.
class RunningSends {
  public:
    // The key's place, held until the returned value goes; waits while another request holds it.
    std::shared_ptr<void> hold(const std::string& key);
    // Requests waiting for a key that another holds (tests watch a repeat wait).
    std::size_t waiting();

  private:
    std::mutex mutex_;
    std::map<std::string, std::weak_ptr<std::mutex>> keys_;
};

namespace send_keys {

// How long a send's first reply is kept for its repeats.
inline constexpr double kKeptFor = 24 * 60 * 60;
// The reason a repeat's line of the log gives after its code.
inline constexpr const char* kRepeatReason = "a repeat of a send answered before";

// The answer to a request of an operation that creates (protocol::Operation::creates), once the
// caller is resolved: `run`'s, kept when it is 200, or, for a send whose key the same caller (the
// signed-in user; for an operation sent signed out, anyone) had answered 200 before, that reply,
// with nothing run. A refusal is not kept: its repeat runs again. A request without a key runs
// as it is; a key longer than protocol::kMaxSendKeyLength is refused.
Reply answerOnce(Request& request, const std::function<Reply()>& run);

}  // namespace send_keys

}  // namespace devserver
