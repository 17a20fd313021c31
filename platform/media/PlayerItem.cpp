#include "platform/media/PlayerItem.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/core/Clock.h"
#include "platform/media/Ffmpeg.h"

namespace media {

namespace {

// While the position moves, the item looks at it this often (of the app's clock) to let the
// reader read further ahead.
constexpr double kTickSeconds = 0.5;
// Times closer than this are the same moment (the clock's sums are not exact).
constexpr double kSameTime = 1e-6;
// A seek this far past the loaded end waits for the reader to get there rather than starting a
// new read at the target.
constexpr double kReadOnToSeekSeconds = 2.0;
// The last packets of a whole movie end this close to its duration.
constexpr double kEndSlackSeconds = 1.0;
// What opening a movie may read: its header and the probe. An MP4's index for two hours takes a
// few MiB; an endless one would grow the demuxer's tables with every byte.
constexpr std::int64_t kMostOpeningBytes = 16 << 20;
// What reading on may take without the loaded range moving on (interleaved streams lag each
// other by far less).
constexpr std::int64_t kMostBytesWithoutProgress = 16 << 20;

const char* notificationName(PlayerItemKey key) {
    switch (key) {
        case PlayerItemKey::Status:
            return "PlayerItem.status";
        case PlayerItemKey::LoadedTimeRanges:
            return "PlayerItem.loadedTimeRanges";
        case PlayerItemKey::PlaybackBufferEmpty:
            return "PlayerItem.playbackBufferEmpty";
        case PlayerItemKey::PlaybackLikelyToKeepUp:
            return "PlayerItem.playbackLikelyToKeepUp";
    }
    return "PlayerItem";
}

double clockNow() {
    return core::Clock::shared()->now();
}

// The threads the items' readers run on. A thread outlives its reader and waits for the next one
// (a few such threads are kept): on a busy machine a new thread waits for its turn behind the
// running ones, while a waiting thread that is woken comes first.
class ReaderThreads {
  public:
    static ReaderThreads& shared() {
        // Never destroyed: waiting threads are left to end with the process.
        static auto* threads = new ReaderThreads;
        return *threads;
    }

    void start(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        if (waiting_ >= tasks_.size()) {
            wake_.notify_one();
        } else {
            std::thread([this] { serve(); }).detach();
        }
    }

  private:
    static constexpr size_t kMostWaiting = 4;

    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++waiting_;
            wake_.wait(lock, [&] { return !tasks_.empty(); });
            --waiting_;
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
            if (waiting_ >= kMostWaiting) {
                return;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    size_t waiting_ = 0;
};

}  // namespace

// What the main thread and the reader thread tell each other, under `mutex`.
struct PlayerItem::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> stop{false};
    // Read by libavformat's interrupt callback: a blocking read returns at once when set (to
    // stop, or to start over somewhere else rather than wait for a stalled network).
    std::atomic<bool> interrupt{false};
    std::weak_ptr<PlayerItem> owner;  // set before the reader starts

    // Main -> reader.
    double position = 0;  // the play position: the reader stays within kReadAheadSeconds of it
    std::optional<double> reposition;
    unsigned requestedGeneration = 0;

    // The main thread has taken the opening (the item is ready or failed): the reader reads on.
    bool openTaken = false;

    // Reader -> main.
    bool opened = false;
    double duration = -1;  // negative: the container does not say
    std::string failure;
    unsigned generation = 0;
    std::optional<TimeRange> loaded;
    bool loadedToEnd = false;
    bool updatePosted = false;
    bool finished = false;  // the reader has ended and touches nothing of the item any more
};

// The reader thread: opens the address, then reads packets ahead of the play position and notes
// how far it has read, starting over at a seek's target when asked. It owns the input alone.
struct PlayerItem::Reader {
    Reader(Shared& s, ff::Address a) : shared(s), address(std::move(a)) {}

    Shared& shared;
    const ff::Address address;

    ff::ReadGuard guard{&shared.interrupt};  // before the input: it outlives it
    ff::Input input;
    // Input bytes read when the loaded range last grew.
    std::int64_t bytesAtProgress = 0;
    std::vector<int> tracked;  // stream indexes of the first video and audio streams
    double duration = -1;
    unsigned generation = 0;
    std::optional<TimeRange> range;  // read since the last start
    double startedAt = 0;            // where the last start was asked for
    bool atEnd = false;
    bool broken = false;   // an interrupted read leaves the input unfit for seeking
    bool resumed = false;  // a transfer that ended early has been asked for again

    void run() {
        if (open() != Opened::Yes) {
            return;
        }
        report([&](Shared& s) {
            s.opened = true;
            s.duration = duration;
        });
        // "Ready" is the one hand-off of an opening: reading ahead now would take the core the
        // main thread needs to hear it on a busy machine.
        {
            std::unique_lock lock(shared.mutex);
            shared.wake.wait(lock, [&] { return shared.stop || shared.openTaken; });
            if (shared.stop) {
                return;
            }
        }
        for (;;) {
            std::optional<double> target;
            {
                std::unique_lock lock(shared.mutex);
                shared.wake.wait(lock, [&] {
                    return shared.stop || shared.reposition ||
                           (!atEnd && !broken && readEnd() < shared.position + kReadAheadSeconds);
                });
                if (shared.stop) {
                    return;
                }
                if (shared.reposition) {
                    target = shared.reposition;
                    generation = shared.requestedGeneration;
                    shared.reposition.reset();
                    shared.interrupt = false;
                }
            }
            if (target) {
                if (!startAt(*target)) {
                    return;
                }
                continue;
            }
            if (!readOne()) {
                return;
            }
        }
    }

    double readEnd() const {
        return range ? range->end() : -std::numeric_limits<double>::infinity();
    }

    // Tells the main thread, which looks once for any number of reports.
    template <typename Change>
    void report(Change change) {
        bool post = false;
        {
            std::lock_guard lock(shared.mutex);
            change(shared);
            post = !std::exchange(shared.updatePosted, true);
        }
        if (post) {
            core::RunLoop::main().post([owner = shared.owner] {
                if (auto item = owner.lock()) {
                    item->update();
                }
            });
        }
    }

    void fail(const std::string& why) {
        report([&](Shared& s) { s.failure = why; });
    }

    bool repositionPending() {
        std::lock_guard lock(shared.mutex);
        return shared.reposition.has_value();
    }

    enum class Opened { Yes, Interrupted, No };

    // Opens the address; Interrupted when a newer seek cut the opening short, No when the thread
    // is to end (stopped, or the failure reported).
    Opened open() {
        // Nothing is decoded: what the container's header says is enough when it says it all.
        guard.overran = false;
        guard.interrupted = false;
        guard.byteLimit = kMostOpeningBytes;
        auto opened = ff::openInput(address, guard, ff::Probe::HeaderWhenEnough);
        if (!opened.input) {
            if (shared.stop) {
                return Opened::No;
            }
            if (shared.interrupt && repositionPending()) {
                return Opened::Interrupted;
            }
            fail(guard.overran ? "the movie's header goes on past " +
                                     std::to_string(kMostOpeningBytes >> 20) + " MiB"
                               : opened.error);
            return Opened::No;
        }
        input = std::move(opened.input);
        // Past the header the demuxer keeps nothing of what it reads but small indexes; the
        // read-ahead bounds the rest.
        guard.byteLimit = std::numeric_limits<std::int64_t>::max();
        bytesAtProgress = guard.bytesRead();
        duration = ff::durationOf(input.get());
        tracked.clear();
        for (const AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
            for (unsigned i = 0; i < input->nb_streams; ++i) {
                const AVStream* stream = input->streams[i];
                if (stream->codecpar->codec_type == type &&
                    !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                    tracked.push_back(static_cast<int>(i));
                    break;
                }
            }
        }
        if (tracked.empty()) {
            fail("the movie has neither pictures nor sound");
            return Opened::No;
        }
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            const bool keep =
                std::find(tracked.begin(), tracked.end(), static_cast<int>(i)) != tracked.end();
            input->streams[i]->discard = keep ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        }
        return Opened::Yes;
    }

    // Reads from the key frame at or before `seconds` on. An input whose read was interrupted is
    // opened afresh first. False when the thread is to end.
    bool startAt(double seconds) {
        range.reset();
        bytesAtProgress = guard.bytesRead();
        startedAt = seconds;
        atEnd = false;
        resumed = false;
        report([&](Shared& s) {
            s.generation = generation;
            s.loaded.reset();
            s.loadedToEnd = false;
        });
        broken = broken || guard.interrupted;
        if (!broken && seekInput(seconds)) {
            return true;
        }
        // Reading starts over from a fresh input, unless a newer seek has come meanwhile: the
        // next turn takes that one.
        broken = true;
        if (repositionPending()) {
            return !shared.stop;
        }
        input.reset();
        switch (open()) {
            case Opened::No:
                return false;
            case Opened::Interrupted:
                return true;
            case Opened::Yes:
                break;
        }
        broken = !seekInput(seconds);
        return !shared.stop;
    }

    // The data stopped before the movie's end: a dropped connection is asked once more from
    // where it stopped; a cut movie fails, rather than play on to an end it does not have.
    bool endedEarly() {
        if (address.network && !resumed && range) {
            resumed = true;
            const double from = range->end();
            input.reset();
            switch (open()) {
                case Opened::No:
                    return false;
                case Opened::Interrupted:
                    broken = true;
                    return true;
                case Opened::Yes:
                    break;
            }
            broken = !seekInput(from);
            return !shared.stop;
        }
        broken = true;
        char why[96];
        std::snprintf(why, sizeof(why), "the movie's data ends at %.1f s of its %.1f s",
                      std::max(0.0, readEnd()), duration);
        fail(why);
        return true;
    }

    bool seekInput(double seconds) {
        int64_t timestamp = static_cast<int64_t>(seconds * AV_TIME_BASE);
        if (input->start_time != AV_NOPTS_VALUE) {
            timestamp += input->start_time;
        }
        return ff::av_seek_frame(input.get(), -1, timestamp, AVSEEK_FLAG_BACKWARD) >= 0;
    }

    // A stream whose time stands still (packets without times, or all at one time) would be read
    // without end: it fails once kMostBytesWithoutProgress have not moved the loaded range on.
    bool stillProgressing() {
        if (guard.bytesRead() - bytesAtProgress <= kMostBytesWithoutProgress) {
            return true;
        }
        broken = true;
        fail("the movie's data goes on without moving on in time");
        return true;
    }

    // Reads one packet and notes how far the movie is loaded. False when the thread is to end.
    bool readOne() {
        ff::Packet packet = ff::makePacket();
        const int code = ff::av_read_frame(input.get(), packet.get());
        if (code < 0 && (code == AVERROR_EXIT || shared.interrupt)) {
            // Stopped, or asked to start over elsewhere: the next turn of the loop tells which.
            broken = true;
            return !shared.stop;
        }
        if (code == AVERROR_EOF && duration > 0 && readEnd() < duration - kEndSlackSeconds) {
            return endedEarly();
        }
        if (code == AVERROR_EOF) {
            atEnd = true;
            const double start = range ? range->start : startedAt;
            range = TimeRange{start, std::max(0.0, std::max(readEnd(), duration) - start)};
            report([&](Shared& s) {
                if (s.generation == generation) {
                    s.loaded = range;
                    s.loadedToEnd = true;
                }
            });
            return true;
        }
        if (code < 0) {
            broken = true;
            fail("reading the movie failed: " + ff::errorText(code));
            return true;
        }
        if (std::find(tracked.begin(), tracked.end(), packet->stream_index) == tracked.end() ||
            packet->pts == AV_NOPTS_VALUE) {
            return stillProgressing();
        }
        const AVStream* stream = input->streams[packet->stream_index];
        const double start = ff::seconds(packet->pts, stream->time_base, input.get());
        const double end = ff::seconds(packet->pts + std::max<int64_t>(packet->duration, 0),
                                       stream->time_base, input.get());
        const double from = std::max(0.0, range ? std::min(range->start, start) : start);
        const double to = std::max(readEnd(), end);
        if (range && range->start == from && range->end() >= to) {
            return stillProgressing();
        }
        range = TimeRange{from, std::max(0.0, to - from)};
        resumed = false;
        bytesAtProgress = guard.bytesRead();
        report([&](Shared& s) {
            if (s.generation == generation) {
                s.loaded = range;
            }
        });
        return true;
    }
};

std::shared_ptr<PlayerItem> PlayerItem::create(std::string url) {
    std::shared_ptr<PlayerItem> item(new PlayerItem(std::move(url)));
    item->shared_->owner = item;
    return item;
}

PlayerItem::PlayerItem(std::string url)
    : url_(std::move(url)), anchorTime_(clockNow()), shared_(std::make_shared<Shared>()) {}

PlayerItem::~PlayerItem() {
    if (!readerStarted_) {
        return;
    }
    std::unique_lock lock(shared_->mutex);
    shared_->stop = true;
    shared_->interrupt = true;
    shared_->wake.notify_all();
    shared_->wake.wait(lock, [&] { return shared_->finished; });
}

core::ObserverToken PlayerItem::addObserver(PlayerItemKey key,
                                            std::function<void(PlayerItem&)> handler) {
    // The weak reference keeps an observer that outlives its item from hearing a later item made
    // at the same address.
    return core::NotificationCenter::defaultCenter().addObserver(
        notificationName(key),
        [weak = weak_from_this(), handler = std::move(handler)](const core::Notification& n) {
            const auto item = weak.lock();
            if (item && item.get() == n.sender) {
                handler(*item);
            }
        },
        this);
}

void PlayerItem::attach(const Player* player) {
    player_ = player;
    if (!readerStarted_) {
        readerStarted_ = true;
        opening_ = core::RunLoop::main().beginBusy("a movie opening");
        ReaderThreads::shared().start([shared = shared_, address = ff::addressOf(url_)] {
            Reader(*shared, address).run();
            std::lock_guard lock(shared->mutex);
            shared->finished = true;
            shared->wake.notify_all();
        });
    }
}

void PlayerItem::detach(const Player* player) {
    if (player_ == player) {
        setRate(0);
        player_ = nullptr;
    }
}

double PlayerItem::currentTime() const {
    return positionAt(clockNow());
}

std::vector<TimeRange> PlayerItem::loadedTimeRanges() const {
    if (!loaded_ || loaded_->duration <= 0) {
        return {};
    }
    return {*loaded_};
}

bool PlayerItem::moving() const {
    return status_ == PlayerItemStatus::ReadyToPlay && rate_ > 0 && !waiting_ && !ended_;
}

double PlayerItem::limitOfPlay() const {
    if (!loaded_ || anchorPosition_ < loaded_->start - kSameTime) {
        return anchorPosition_;
    }
    if (loadedToEnd_ && duration_) {
        return *duration_;
    }
    return std::max(anchorPosition_, loaded_->end());
}

double PlayerItem::positionAt(double now) const {
    if (!moving()) {
        return anchorPosition_;
    }
    return std::min(anchorPosition_ + (now - anchorTime_) * rate_, limitOfPlay());
}

void PlayerItem::anchorAt(double now) {
    anchorPosition_ = positionAt(now);
    anchorTime_ = now;
}

void PlayerItem::setRate(double rate) {
    anchorAt(clockNow());
    rate_ = std::max(0.0, rate);
    scheduleUpdate();
}

void PlayerItem::seekToTime(double seconds, SeekCompletion completion) {
    auto later = [weak = weak_from_this()](SeekCompletion done, bool finished) {
        if (done) {
            core::RunLoop::main().post([weak, done = std::move(done), finished] {
                if (weak.lock()) {
                    done(finished);
                }
            });
        }
    };
    if (status_ != PlayerItemStatus::ReadyToPlay || !duration_) {
        later(std::move(completion), false);
        return;
    }
    if (seek_) {
        // Told at the next update, before the seek that replaces it can finish there.
        if (seek_->completion) {
            superseded_.push_back(std::move(seek_->completion));
        }
        seek_.reset();
    }
    const double target = std::clamp(seconds, 0.0, *duration_);
    anchorPosition_ = target;
    anchorTime_ = clockNow();
    ended_ = false;
    const bool readable = loaded_ && target >= loaded_->start - kSameTime &&
                          (loadedToEnd_ || target <= loaded_->end() + kReadOnToSeekSeconds);
    if (!readable) {
        requestReposition(target);
    } else {
        std::lock_guard lock(shared_->mutex);
        shared_->position = target;
    }
    shared_->wake.notify_all();
    seek_ = PendingSeek{target, std::move(completion)};
    scheduleUpdate();
}

void PlayerItem::requestReposition(double seconds) {
    ++generation_;
    loaded_.reset();
    loadedToEnd_ = false;
    std::lock_guard lock(shared_->mutex);
    shared_->reposition = seconds;
    shared_->requestedGeneration = generation_;
    shared_->position = seconds;
    shared_->interrupt = true;
}

void PlayerItem::scheduleUpdate() {
    if (updatePosted_) {
        return;
    }
    updatePosted_ = true;
    core::RunLoop::main().post([weak = weak_from_this()] {
        if (auto item = weak.lock()) {
            item->update();
        }
    });
}

void PlayerItem::post(PlayerItemKey key) {
    core::NotificationCenter::defaultCenter().post(notificationName(key), {}, this);
}

void PlayerItem::update() {
    updatePosted_ = false;
    timer_.cancel();
    const double now = clockNow();
    anchorAt(now);  // where play got to with what was loaded until now

    const PlayerItemStatus announcedStatus = status_;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->updatePosted = false;
        if (status_ == PlayerItemStatus::Unknown && shared_->opened) {
            status_ = PlayerItemStatus::ReadyToPlay;
            if (shared_->duration >= 0) {
                duration_ = shared_->duration;
            }
        }
        shared_->openTaken = shared_->openTaken || shared_->opened;
        if (status_ != PlayerItemStatus::Failed && !shared_->failure.empty()) {
            status_ = PlayerItemStatus::Failed;
            error_ = shared_->failure;
        }
        if (shared_->generation == generation_) {
            loaded_ = shared_->loaded;
            loadedToEnd_ = shared_->loadedToEnd;
        }
    }
    if (loadedToEnd_ && loaded_ && !duration_) {
        duration_ = loaded_->end();
    }

    // The end of the movie, reached while playing.
    bool reachedEnd = false;
    if (moving() && duration_ && anchorPosition_ >= *duration_ - kSameTime) {
        anchorPosition_ = *duration_;
        ended_ = true;
        rate_ = 0;
        reachedEnd = true;
    }

    // The buffer around the position: empty when nothing lies ahead of it short of the end,
    // likely to keep up with enough ahead or everything loaded to the end.
    const bool wasEmpty = bufferEmpty_;
    const bool wasLikely = likelyToKeepUp_;
    if (status_ == PlayerItemStatus::ReadyToPlay) {
        const bool inRange = loaded_ && anchorPosition_ >= loaded_->start - kSameTime;
        const bool toEnd = inRange && loadedToEnd_;
        const double ahead = inRange ? loaded_->end() - anchorPosition_ : 0;
        bufferEmpty_ = !toEnd && ahead <= kSameTime;
        likelyToKeepUp_ = toEnd || ahead >= kLikelyToKeepUpSeconds - kSameTime;
        if (bufferEmpty_) {
            waiting_ = true;
        } else if (likelyToKeepUp_) {
            waiting_ = false;
        }
    } else if (status_ == PlayerItemStatus::Failed) {
        likelyToKeepUp_ = false;
    }

    // A seek is done once the movie is loaded at its target.
    std::optional<std::pair<SeekCompletion, bool>> seekDone;
    if (seek_) {
        const bool covered = loaded_ && seek_->target >= loaded_->start - kSameTime &&
                             (loadedToEnd_ || loaded_->end() >= seek_->target - kSameTime);
        if (status_ == PlayerItemStatus::Failed || covered) {
            seekDone.emplace(std::move(seek_->completion), covered);
            seek_.reset();
        }
    }

    // Where play is, for the reader's read-ahead.
    {
        std::lock_guard lock(shared_->mutex);
        shared_->position = anchorPosition_;
    }
    shared_->wake.notify_all();

    // While moving: look again when the position reaches the end of what is loaded, and
    // meanwhile now and then.
    if (moving()) {
        const double untilLimit = (limitOfPlay() - anchorPosition_) / rate_;
        timer_ = core::ScopedTimer(core::RunLoop::main().schedule(
            std::max(0.0, std::min(untilLimit, kTickSeconds)),
            [weak = weak_from_this()] {
                if (auto item = weak.lock()) {
                    item->update();
                }
            },
            // Playing is a stream, not work a person waits for.
            core::RunLoop::TimerKind::Ambient));
    }

    // Opening lasts until the movie can play on from where it stands (its first fill), so a
    // screen read right after it opens never catches a moment of buffering.
    if (status_ == PlayerItemStatus::Failed ||
        (status_ == PlayerItemStatus::ReadyToPlay && (likelyToKeepUp_ || ended_))) {
        opening_.reset();
    }
    // The app's time waits for the reader while play is held up by it: opening while asked to
    // play, or too little ahead to play on, whether or not the owner paused meanwhile (a player
    // view pauses a stalled movie until it is likely to keep up, trying again each second).
    if (readerStarted_ && !ended_ && status_ != PlayerItemStatus::Failed &&
        ((status_ == PlayerItemStatus::Unknown && rate_ > 0) ||
         (status_ == PlayerItemStatus::ReadyToPlay && !likelyToKeepUp_))) {
        readerHold_.hold();
    } else {
        readerHold_.release();
    }

    // Observers last, in a fixed order; any of them may let the item go.
    const auto self = shared_from_this();
    if (status_ != announcedStatus) {
        post(PlayerItemKey::Status);
    }
    if (loaded_ != announcedLoaded_) {
        announcedLoaded_ = loaded_;
        post(PlayerItemKey::LoadedTimeRanges);
    }
    if (bufferEmpty_ != wasEmpty) {
        post(PlayerItemKey::PlaybackBufferEmpty);
    }
    if (likelyToKeepUp_ != wasLikely) {
        post(PlayerItemKey::PlaybackLikelyToKeepUp);
    }
    if (reachedEnd) {
        core::NotificationCenter::defaultCenter().post(kPlayerItemDidPlayToEndTimeNotification, {},
                                                       this);
    }
    for (auto& replaced : std::exchange(superseded_, {})) {
        replaced(false);
    }
    if (seekDone && seekDone->first) {
        seekDone->first(seekDone->second);
    }
}

}  // namespace media
