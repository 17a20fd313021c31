#pragma once

#include <functional>
#include <memory>

#include "platform/media/PlayerItem.h"

namespace media {

// Plays one item at a time: its rate moves the item's play position on the app's clock (0 paused,
// 1 normal speed). A new player is paused. When its item plays to the end the rate falls to 0.
// Main run loop's thread only, like the item.
class Player {
  public:
    using SeekCompletion = std::function<void(bool finished)>;

    // What the player is doing with its item, as a person watching would tell it.
    enum class Playback {
        Failed,   // the item could not be played
        Waiting,  // asked to play, and held up: the movie is opening or its data is late
        Playing,  // the play position moves
        Paused,   // asked not to play (or nothing to play)
        Ended,    // stopped at the movie's end
    };

    // Takes `item` as its current item (none when null); the item starts loading.
    explicit Player(std::shared_ptr<PlayerItem> item = nullptr);
    ~Player();  // the item stops playing and keeps loading while someone else holds it
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // The current item; none once another player has taken it.
    std::shared_ptr<PlayerItem> currentItem() const;
    // The previous item stops where it is; the new one starts loading and plays at this rate.
    void replaceCurrentItem(std::shared_ptr<PlayerItem> item);

    double rate() const;
    void setRate(double rate);  // negative rates count as 0
    void play() { setRate(1); }
    void pause() { setRate(0); }

    Playback playback() const;

    // The current item's play position in seconds; 0 without an item.
    double currentTime() const;
    // Moves the play position to exactly `seconds` (zero tolerance: the position becomes that
    // time, not a key frame near it), clamped to the movie. The completion runs on the main loop,
    // never inside this call: true once the movie is loaded at that time, false when a later seek
    // replaces this one, the item fails, or the item is not ready to play (nothing moves then).
    // No completion runs after the item has gone.
    void seekToTime(double seconds, SeekCompletion completion = {});

  private:
    bool owns() const;

    std::shared_ptr<PlayerItem> item_;
    double rate_ = 0;
};

}  // namespace media
