#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "protocol/Requests.h"

// The upload engine: one video's upload at a time (`video::kUpload`), its movie and its cover
// sent with the form's fields through the request layer, which fills in the caller, "type" and
// the access code and reads the reply. It is a long transfer that goes on in the background and
// follows the network: mobile data pauses it, keeping its place, and Wi-Fi resumes that same
// transfer (sending it anew could store the movie twice). None of its body goes while it is
// paused, whenever the pause came, even before the transfer began. Its time-out counts from the
// send, paused or not, so an upload never resumed still ends.
//
// Main loop only, as the request layer. An engine that goes cancels its upload; the ends a
// running upload reports hold what they need themselves (its owner, while it waits to hear).
class VideoUpload {
  public:
    // A whole movie may take a while; a stalled upload still ends.
    static constexpr double kTimeoutSeconds = 600;

    // How an upload ended (exactly one runs, unless it was cancelled): the server took the video;
    // it did not (a refusal's text, "" where a person is shown nothing, or the transport's); the
    // account was signed in elsewhere meanwhile (the request layer has told the person).
    struct Ends {
        std::function<void()> taken;
        std::function<void(const std::string& message)> failed;
        std::function<void()> signedOut;
    };

    VideoUpload() = default;
    ~VideoUpload();
    VideoUpload(const VideoUpload&) = delete;
    VideoUpload& operator=(const VideoUpload&) = delete;

    // Sends the form with the movie's bytes (the part "video") and the cover's PNG ("cover"),
    // paused from the start when mobile data came meanwhile (followNetwork); an upload under way
    // is cancelled first. A server address the request layer refuses fails at once, inside the
    // call.
    void start(protocol::video::Upload form, std::string movie, std::string coverPng, Ends ends);
    // Mobile data pauses the upload (running, or about to start), Wi-Fi resumes a paused one;
    // nothing else changes it.
    void followNetwork(net::NetworkStatus status);
    // Stops the upload under way, and forgets a pause; it reports nothing.
    void cancel();

    bool isRunning() const { return state_->transfer != 0; }
    bool isPaused() const { return state_->paused; }

  private:
    void stopTransfer();

    // Shared with the transfer's end, which may come after a cancel has started another.
    struct State {
        net::HttpClient::RequestId transfer = 0;
        bool paused = false;  // by mobile data, whether or not the transfer has begun
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};
