/*
 * Forwards rate, position and seeks to a PlayerItem that it attaches to itself. Another player may
 * later attach the same item, so owns() checks that the item still names this player before each
 * forward. While not owning, the player answers Paused and time 0, and keeps its rate in rate_.
 */
#include "platform/media/Player.h"

#include <algorithm>

#include "platform/core/RunLoop.h"

namespace media {

Player::Player(std::shared_ptr<PlayerItem> item) {
    replaceCurrentItem(std::move(item));
}

// Detaches only while owning, so an item another player took is not paused.
Player::~Player() {
    if (owns()) {
        item_->detach(this);
    }
}

bool Player::owns() const {
    return item_ && item_->isAttachedTo(this);
}

std::shared_ptr<PlayerItem> Player::currentItem() const {
    return owns() ? item_ : nullptr;
}

void Player::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
    // Read before detaching, so the new item plays at the old item's rate, which is 0 if it ended.
    const double playing = rate();
    if (owns()) {
        item_->detach(this);
    }
    item_ = std::move(item);
    rate_ = playing;
    if (item_) {
        item_->attach(this);
        item_->setRate(rate_);
    }
}

double Player::rate() const {
    return owns() ? item_->rate() : rate_;
}

void Player::setRate(double rate) {
    rate_ = std::max(0.0, rate);
    if (owns()) {
        item_->setRate(rate_);
    }
}

Player::Playback Player::playback() const {
    if (!owns()) {
        return Playback::Paused;
    }
    // Failed outranks Ended, and Ended outranks the rate check.
    if (item_->status() == PlayerItemStatus::Failed) {
        return Playback::Failed;
    }
    if (item_->ended_) {
        return Playback::Ended;
    }
    if (item_->rate() <= 0) {
        return Playback::Paused;
    }
    return item_->moving() ? Playback::Playing : Playback::Waiting;
}

double Player::currentTime() const {
    return owns() ? item_->currentTime() : 0;
}

void Player::seekToTime(double seconds, SeekCompletion completion) {
    if (owns()) {
        item_->seekToTime(seconds, std::move(completion));
    } else if (completion) {
        // Posted rather than called, so the completion never runs inside this call.
        core::RunLoop::main().post([completion = std::move(completion)] { completion(false); });
    }
}

}  // namespace media
