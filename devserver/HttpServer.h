#pragma once

#include <httplib.h>

#include "devserver/ConnectionLimits.h"

namespace devserver {

// The library's server, with each connection bounded in time: a client that dribbles its headers
// or idles on a kept-alive connection is dropped rather than holding a worker for ever, so a few
// slow clients cannot stall everybody else.
class HttpServer final : public httplib::Server {
  public:
    explicit HttpServer(const ConnectionLimits& limits);

  private:
    bool process_and_close_socket(socket_t sock) override;

    ConnectionLimits limits_;
};

}  // namespace devserver
