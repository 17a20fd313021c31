#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"

namespace media {

// A span of a movie's time line, in seconds.
struct TimeRange {
    double start = 0;
    double duration = 0;

    double end() const { return start + duration; }
    bool operator==(const TimeRange&) const = default;
};

enum class PlayerItemStatus { Unknown, ReadyToPlay, Failed };

// The observable properties of an item.
enum class PlayerItemKey { Status, LoadedTimeRanges, PlaybackBufferEmpty, PlaybackLikelyToKeepUp };

// Posted on the default notification centre, with the item as the sender, when an item plays to
// its end.
inline constexpr const char* kPlayerItemDidPlayToEndTimeNotification =
    "PlayerItemDidPlayToEndTimeNotification";

class Player;

// One movie to play, at an address: "http://" or "https://" (read with HTTP ranges) or a local
// file (a path or a "file://" URL). Nothing is drawn: the item tracks the movie's time line.
//
// Once a Player takes it, the item opens the address on a reader thread of its own, reads the
// real duration (status Unknown -> ReadyToPlay, or Failed with an error) and demultiplexes ahead
// of the play position, at most kReadAheadSeconds of movie beyond it. The loaded time range is
// what has been read. The play position moves on the app's clock (core::Clock::shared()) at the
// player's rate; when it reaches the end of what is loaded before the movie's end, it stops there
// and the buffer counts as empty, until kLikelyToKeepUpSeconds lie ahead of it again (or the rest
// of the movie is loaded) and it moves on by itself. At the movie's end it stops, the player's
// rate becomes 0 and kPlayerItemDidPlayToEndTimeNotification is posted.
//
// Threads: everything here is for the main run loop's thread (core::RunLoop::main()), and every
// observer and notification is called there, from the run loop and never inside a call made to
// the item or its player. Destroying the item stops its network reads at once and waits for its
// reader to end; nothing it had under way is reported afterwards.
class PlayerItem : public std::enable_shared_from_this<PlayerItem> {
  public:
    static constexpr double kReadAheadSeconds = 30;
    static constexpr double kLikelyToKeepUpSeconds = 2;

    static std::shared_ptr<PlayerItem> create(std::string url);
    ~PlayerItem();
    PlayerItem(const PlayerItem&) = delete;
    PlayerItem& operator=(const PlayerItem&) = delete;

    const std::string& url() const { return url_; }
    PlayerItemStatus status() const { return status_; }
    // Why the item failed, in English; empty otherwise.
    const std::string& error() const { return error_; }
    // The movie's length in seconds, known once the item is ready (or, for a movie whose container
    // does not say, once it has been read to its end).
    std::optional<double> duration() const { return duration_; }
    // The play position in seconds, from 0 to the duration.
    double currentTime() const;
    // What has been read around the play position: one range, or none before the first data
    // arrives and right after a seek outside it.
    std::vector<TimeRange> loadedTimeRanges() const;
    bool playbackBufferEmpty() const { return bufferEmpty_; }
    bool playbackLikelyToKeepUp() const { return likelyToKeepUp_; }

    // Calls `handler` after each change of `key`, until the token goes away. The handler gets the
    // item, so that it can tell which one changed.
    [[nodiscard]] core::ObserverToken addObserver(PlayerItemKey key,
                                                  std::function<void(PlayerItem&)> handler);

  private:
    friend class Player;
    struct Reader;
    struct Shared;
    using SeekCompletion = std::function<void(bool finished)>;

    explicit PlayerItem(std::string url);

    // For the player.
    void attach(const Player* player);
    void detach(const Player* player);
    bool isAttachedTo(const Player* player) const { return player_ == player; }
    double rate() const { return rate_; }
    void setRate(double rate);
    void seekToTime(double seconds, SeekCompletion completion);

    // The main-thread side: takes the reader's news, moves the play position on, tells observers.
    void update();
    void scheduleUpdate();
    double positionAt(double now) const;
    bool moving() const;
    double limitOfPlay() const;
    void anchorAt(double now);
    void requestReposition(double seconds);
    void post(PlayerItemKey key);
    void finishSeek(bool finished);

    const std::string url_;
    const Player* player_ = nullptr;

    PlayerItemStatus status_ = PlayerItemStatus::Unknown;
    std::string error_;
    std::optional<double> duration_;

    // The play position is anchorPosition_ at anchorTime_ (the clock's seconds), moving on at
    // rate_ while moving().
    double anchorPosition_ = 0;
    double anchorTime_ = 0;
    double rate_ = 0;
    bool waiting_ = true;  // for data: at the start, after a stall, after a seek out of range
    bool ended_ = false;

    // The reader's latest range of this generation (a seek outside it starts a new generation).
    unsigned generation_ = 0;
    std::optional<TimeRange> loaded_;
    std::optional<TimeRange> announcedLoaded_;  // what observers last heard
    bool loadedToEnd_ = false;
    bool bufferEmpty_ = true;
    bool likelyToKeepUp_ = false;

    struct PendingSeek {
        double target;
        SeekCompletion completion;
    };
    std::optional<PendingSeek> seek_;
    // Completions of seeks a later one replaced, told (false) at the next update.
    std::vector<SeekCompletion> superseded_;

    bool updatePosted_ = false;
    core::ScopedTimer timer_;
    // Held while the item is meant to play but waits for its reader (opening, or a buffer
    // being filled), so that a manual clock's `wait` does not outrun the reads.
    core::ClockHold readerHold_;
    // Held from the start of the reader until the movie is ready with enough loaded to play on
    // (or failed): a person waits for a movie to open as for a reply (the stream that follows
    // never counts as busy).
    core::RunLoop::BusyToken opening_;

    std::shared_ptr<Shared> shared_;  // with the reader, under its own lock
    bool readerStarted_ = false;
};

}  // namespace media
