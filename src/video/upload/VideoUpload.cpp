/*
 * Runs one upload through RequestHelper's sendLongUpload with the movie and cover as file parts,
 * and pauses or resumes that same request through HttpClient as the network changes. The transfer
 * id and the pause flag live in a State shared with the completion handlers, which reset it before
 * calling the owner's end. This lets the owner's end see no upload running and start another.
 */
#include "video/upload/VideoUpload.h"

#include <utility>
#include <vector>

#include "net/RequestHelper.h"

namespace {

constexpr std::string_view kMoviePart = "video";
constexpr std::string_view kCoverPart = "cover";
// Checks at compile time that both part names are among the upload request's listed files.
static_assert(protocol::listNames(protocol::video::kUpload.files, kMoviePart) &&
              protocol::listNames(protocol::video::kUpload.files, kCoverPart));

}  // namespace

VideoUpload::~VideoUpload() {
    cancel();
}

void VideoUpload::start(protocol::video::Upload form, std::string movie, std::string coverPng,
                        Ends ends) {
    // Cancels any earlier transfer but keeps the pause flag, so mobile data reported before start
    // still holds the new upload.
    stopTransfer();
    std::vector<net::FilePart> parts = {
        {std::string(kMoviePart), "mp4", "mp4", std::move(movie)},
        {std::string(kCoverPart), "png", "image/png", std::move(coverPng)}};
    // Each end first forgets the transfer: whatever it then does may start another.
    auto state = state_;
    state_->transfer = RequestHelper::shareInstance().sendLongUpload<protocol::video::kUpload>(
        std::move(form), std::move(parts), kTimeoutSeconds,
        [state, taken = std::move(ends.taken)](const protocol::video::Uploaded&) {
            *state = {};
            if (taken) {
                taken();
            }
        },
        [state, failed = std::move(ends.failed)](int, const std::string& message) {
            *state = {};
            if (failed) {
                failed(message);
            }
        },
        [state, signedOut = std::move(ends.signedOut)] {
            *state = {};
            if (signedOut) {
                signedOut();
            }
        });
    // If the request failed inside the call, its handler has already reset the State, so there is
    // no transfer and no pause to apply.
    if (state_->paused && isRunning()) {
        net::HttpClient::shared().pause(state_->transfer);  // before any of it goes
    }
}

void VideoUpload::followNetwork(net::NetworkStatus status) {
    auto& client = net::HttpClient::shared();
    // Only a change acts: mobile data while not paused, Wi-Fi while paused. Losing the network
    // altogether changes nothing.
    if (status == net::NetworkStatus::ReachableViaWWAN && !state_->paused) {
        // No movie over mobile data: the transfer waits, its place kept, for Wi-Fi.
        state_->paused = true;
        if (isRunning()) {
            client.pause(state_->transfer);
        }
    } else if (status == net::NetworkStatus::ReachableViaWiFi && state_->paused) {
        state_->paused = false;
        if (isRunning()) {
            client.resume(state_->transfer);
        }
    }
}

void VideoUpload::cancel() {
    stopTransfer();
    state_->paused = false;
}

void VideoUpload::stopTransfer() {
    // The id is zeroed before the cancel; an id of 0 means there is no transfer, and nothing is
    // cancelled.
    if (const auto transfer = std::exchange(state_->transfer, 0)) {
        net::HttpClient::shared().cancel(transfer);
    }
}
