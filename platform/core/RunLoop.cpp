/*
 * A single-threaded event loop: any thread may post tasks or ask it to stop, waking it through an
 * eventfd, while timers, file-descriptor sources and busy tokens are handled on the loop thread.
 * Each round runs posted tasks and due timers until neither has work, then sleeps in ppoll on the
 * wake descriptor and the watched sources until the nearest deadline. Clock timers are keyed by
 * due time and id on the shared Clock; real-time timers use the steady clock. Under a ManualClock
 * the run methods move that clock themselves, and isIdle and busyReasons say whether work remains.
 */
#include "platform/core/RunLoop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cassert>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/core/Clock.h"

namespace core {

namespace {
// Infinity stands for "no deadline"; waitForEvents then gives ppoll no timeout and it sleeps until
// an event.
constexpr double kForever = std::numeric_limits<double>::infinity();

double realNow() {
    using namespace std::chrono;
    // Seconds on the steady clock, for real-time timers and real deadlines; a ManualClock never
    // changes it.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Hangup has no request bit here: poll reports hangups and errors without being asked.
short pollEvents(unsigned events) {
    return static_cast<short>(((events & RunLoop::Readable) ? POLLIN : 0) |
                              ((events & RunLoop::Writable) ? POLLOUT : 0));
}
}  // namespace

RunLoop& RunLoop::main() {
    // The constructor records the thread of this first call as the loop thread.
    static RunLoop loop;
    return loop;
}

RunLoop::RunLoop()
    : thread_(std::this_thread::get_id()), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wakeFd_ < 0) {
        throw std::runtime_error("the run loop cannot make its wake-up descriptor");
    }
}

RunLoop::~RunLoop() {
    // Tasks still queued at exit may hold busy tokens: they go while the loop is whole.
    reset();
    ::close(wakeFd_);
}

// ---- posting (any thread)

void RunLoop::post(Task task) {
    {
        std::lock_guard lock(postMutex_);
        posted_.push_back(std::move(task));
        // Set under the lock with release order, so runPostedTasks can skip the lock while the
        // flag reads false.
        hasPosted_.store(true, std::memory_order_release);
    }
    wakeUp();
}

void RunLoop::wakeUp() {
    // One write per sleep: the loop clears the flag when it reads the descriptor, before it
    // looks at the posted tasks.
    if (!wakePending_.exchange(true)) {
        // An eventfd takes writes of one 8-byte counter value.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(postMutex_);
        stopRequested_ = true;
    }
    wakeUp();
}

bool RunLoop::stopRequested() {
    std::lock_guard lock(postMutex_);
    // Reads and clears the request together, so one stop() ends one run().
    return std::exchange(stopRequested_, false);
}

// ---- timers

RunLoop::TimerId RunLoop::schedule(double delay, Task task, TimerKind kind) {
    assert(isLoopThread());
    const TimerId id = nextTimerId_++;
    // A negative delay becomes due now. The key pairs the due time with the id, so two timers due
    // at the same moment fire in the order they were scheduled.
    const Key key{Clock::shared()->now() + (delay > 0 ? delay : 0), id};
    timers_.emplace(key, Timer{0.0, std::move(task), kind});
    // Animation timers are counted until cancelled, or until a one-shot one fires.
    animations_ += kind == TimerKind::Animation ? 1 : 0;
    timerKeys_.emplace(id, TimerKey{false, key});
    return id;
}

RunLoop::TimerId RunLoop::scheduleRepeating(double interval, Task task, TimerKind kind) {
    const TimerId id = schedule(interval, std::move(task), kind);
    // The floor keeps the interval positive, which fireOneDueTimer reads as repeating; a zero
    // would fire once and stop. The first firing uses the delay given to schedule.
    timers_.at(timerKeys_.at(id).key).interval = interval > 1e-6 ? interval : 1e-6;
    return id;
}

RunLoop::TimerId RunLoop::scheduleRealTime(double delay, Task task) {
    assert(isLoopThread());
    const TimerId id = nextTimerId_++;
    const Key key{realNow() + (delay > 0 ? delay : 0), id};
    realTimers_.emplace(key, Timer{0.0, std::move(task)});
    timerKeys_.emplace(id, TimerKey{true, key});
    return id;
}

void RunLoop::cancel(TimerId id) {
    assert(isLoopThread());
    // Unknown ids (fired one-shots, cancelled timers) return with no effect, so cancelling twice
    // is harmless.
    const auto it = timerKeys_.find(id);
    if (it == timerKeys_.end()) {
        return;
    }
    auto& timers = it->second.real ? realTimers_ : timers_;
    if (const auto timer = timers.find(it->second.key);
        timer != timers.end() && timer->second.kind == TimerKind::Animation) {
        --animations_;
    }
    timers.erase(it->second.key);
    timerKeys_.erase(it);
}

bool RunLoop::isScheduled(TimerId id) const {
    // A one-shot timer leaves timerKeys_ just before its task runs, so this is already false
    // inside the task.
    return timerKeys_.count(id) != 0;
}

bool RunLoop::fireOneDueTimer() {
    Timers* due = nullptr;
    double now = 0;
    // Clock timers are looked at first: when both kinds are due, this call fires the clock one.
    if (!timers_.empty()) {
        now = Clock::shared()->now();
        if (timers_.begin()->first.first <= now) {
            due = &timers_;
        }
    }
    if (!due && !realTimers_.empty()) {
        now = realNow();
        if (realTimers_.begin()->first.first <= now) {
            due = &realTimers_;
        }
    }
    if (!due) {
        return false;
    }
    const auto it = due->begin();
    const TimerId id = it->first.second;
    // Moved out and erased before the task runs, so the task may schedule or cancel freely.
    Timer timer = std::move(it->second);
    due->erase(it);
    timerKeys_.erase(id);
    if (timer.interval > 0) {
        // Re-armed before it runs, so the task may cancel itself.
        const Key key{now + timer.interval, id};
        // The task is copied, since the moved-out one still runs below.
        due->emplace(key, Timer{timer.interval, timer.task, timer.kind});
        timerKeys_.emplace(id, TimerKey{due == &realTimers_, key});
    } else if (timer.kind == TimerKind::Animation) {
        --animations_;
    }
    timer.task();
    return true;
}

double RunLoop::nextTimerDeadline() const {
    return timers_.empty() ? kForever : timers_.begin()->first.first;
}

double RunLoop::realTimerWait() const {
    return realTimers_.empty() ? kForever
                               : std::max(0.0, realTimers_.begin()->first.first - realNow());
}

// ---- sources

RunLoop::SourceId RunLoop::watch(int fd, unsigned events, IoCallback callback) {
    assert(isLoopThread());
    const SourceId id = nextSourceId_++;
    // Held by shared_ptr so a callback that unwatches its own source keeps the Source alive while
    // it runs.
    sources_.emplace(id, std::make_shared<Source>(Source{fd, events, std::move(callback)}));
    // The pollfd array is rebuilt before the next ppoll instead of being patched now.
    polledStale_ = true;
    return id;
}

void RunLoop::setEvents(SourceId id, unsigned events) {
    assert(isLoopThread());
    const auto it = sources_.find(id);
    if (it != sources_.end()) {
        it->second->events = events;
        setPolled(*it->second);
    }
}

void RunLoop::unwatch(SourceId id) {
    assert(isLoopThread());
    const auto it = sources_.find(id);
    if (it != sources_.end()) {
        // Slot 0 belongs to the wake descriptor, so a zero slot tells setPolled the source has no
        // entry.
        it->second->slot = 0;
        sources_.erase(it);
        polledStale_ = true;
    }
}

// A source is polled unless it watches nothing or its callback is running.
void RunLoop::setPolled(const Source& source) {
    if (polledStale_ || source.slot == 0) {
        return;  // rebuildPolled() will see it
    }
    pollfd& entry = polled_[source.slot];
    // An fd of -1 makes ppoll skip the entry while keeping the indices lined up with polledIds_.
    entry.fd = (source.running || source.events == 0) ? -1 : source.fd;
    entry.events = pollEvents(source.events);
}

void RunLoop::rebuildPolled() {
    // Slot 0 is always the wake eventfd, with id 0 beside it in polledIds_.
    polled_.assign(1, pollfd{wakeFd_, POLLIN, 0});
    polledIds_.assign(1, 0);
    polledStale_ = false;
    for (const auto& [id, source] : sources_) {
        source->slot = polled_.size();
        polled_.push_back(pollfd{source->fd, 0, 0});
        polledIds_.push_back(id);
        setPolled(*source);
    }
}

bool RunLoop::waitForEvents(double realSeconds) {
    if (polledStale_) {
        rebuildPolled();
    }
    timespec timeout{};
    const timespec* limit = nullptr;
    if (realSeconds < kForever) {
        // A negative wait polls without sleeping; 1.25 becomes 1 s and 250000000 ns.
        realSeconds = std::max(0.0, realSeconds);
        const double whole = std::floor(realSeconds);
        timeout.tv_sec = static_cast<time_t>(whole);
        timeout.tv_nsec = static_cast<long>((realSeconds - whole) * 1e9);
        limit = &timeout;
    }
    if (::ppoll(polled_.data(), polled_.size(), limit, nullptr) <= 0) {
        return false;  // the time is up, or a signal came
    }
    // Numbers this poll; polls nested inside a callback get higher numbers.
    const std::uint64_t turn = ++turn_;
    bool worked = false;
    if (polled_[0].revents != 0) {
        worked = true;
        std::uint64_t count;
        [[maybe_unused]] const auto read = ::read(wakeFd_, &count, sizeof count);
        wakePending_.store(false);
    }
    // Taken out first: the callbacks may poll again (nested runs) and change the sources.
    std::vector<std::pair<SourceId, short>> ready;
    for (size_t i = 1; i < polled_.size(); ++i) {
        // Skips entries disabled since the poll, by a callback earlier in this pass.
        if (polled_[i].revents != 0 && polled_[i].fd >= 0) {
            ready.emplace_back(polledIds_[i], polled_[i].revents);
        }
    }
    for (const auto& [id, revents] : ready) {
        const auto it = sources_.find(id);
        if (it == sources_.end()) {
            continue;
        }
        const std::shared_ptr<Source> source = it->second;  // the callback may remove it
        if (source->running || source->lastTurn > turn) {
            continue;  // a nested run has called it since this poll
        }
        unsigned events =
            ((revents & POLLIN) ? Readable : 0u) | ((revents & POLLOUT) ? Writable : 0u);
        if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // On an error, hangup or invalid descriptor the callback gets Hangup plus every event
            // it asked for: a source watching Readable gets Readable and Hangup, and a read then
            // finds the end.
            events |= Hangup | source->events;
        }
        events &= source->events | Hangup;
        if (events == 0) {
            continue;  // no longer asked for
        }
        if (revents & POLLNVAL) {
            // Events set to zero, so setPolled stops polling this descriptor after this one call.
            source->events = 0;  // closed while watched: reported once
        }
        source->lastTurn = turn;
        source->running = true;
        // Disabled while its callback runs, so a nested wait does not deliver it again.
        setPolled(*source);
        source->callback(events);
        worked = true;
        source->running = false;
        // Re-enabled only when still watched; an unwatched source has no entry left.
        if (sources_.count(id) != 0) {
            setPolled(*source);
        }
    }
    return worked;
}

// ---- running

bool RunLoop::runPostedTasks() {
    if (ready_.empty()) {
        if (!hasPosted_.load(std::memory_order_acquire)) {
            return false;
        }
        std::lock_guard lock(postMutex_);
        // Takes everything posted so far at once; tasks posted while these run wait in posted_ for
        // a later call.
        ready_.swap(posted_);
        hasPosted_.store(false, std::memory_order_relaxed);
    }
    bool ran = false;
    // One at a time from the shared queue: a task that runs the loop leaves the tasks after it
    // to the nested run, in order.
    while (!ready_.empty()) {
        Task task = std::move(ready_.front());
        ready_.pop_front();
        task();
        ran = true;
    }
    return ran;
}

bool RunLoop::runPending() {
    bool any = false;
    for (;;) {
        bool worked = runPostedTasks();
        // At most one timer per round, so tasks that a timer posts run before the next timer
        // fires.
        worked = fireOneDueTimer() || worked;
        if (!worked) {
            return any;
        }
        any = true;
    }
}

void RunLoop::runOnce() {
    runPending();
    if (!sources_.empty()) {
        // Polled only when sources exist, with a zero wait, so this never blocks.
        waitForEvents(0);
        runPending();
    }
}

bool RunLoop::runUntilQuiet(double realSeconds) {
    const double realDeadline = realNow() + std::max(0.0, realSeconds);
    for (;;) {
        bool worked = runPending();
        worked = waitForEvents(0) || worked;
        worked = runPending() || worked;
        if (!worked) {
            // True once a whole round found nothing; false when the real time ran out with work
            // still coming.
            return true;
        }
        if (realNow() >= realDeadline) {
            return false;
        }
    }
}

void RunLoop::runFor(double seconds) {
    auto clock = Clock::shared();
    const double deadline = clock->now() + seconds;
    auto* manual = dynamic_cast<ManualClock*>(clock.get());
    for (;;) {
        runOnce();
        const double now = clock->now();
        if (now >= deadline) {
            return;
        }
        const double next = std::min(nextTimerDeadline(), deadline);
        if (manual) {
            // The manual clock jumps to the next timer, the deadline or its own next tick,
            // whichever is first, instead of sleeping.
            manual->advanceTo(std::min(next, manual->nextTick()));
        } else {
            // On a real clock it sleeps until the next clock timer or the deadline, or sooner when
            // a real-time timer is due.
            waitForEvents(std::min(next - now, realTimerWait()));
        }
    }
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    auto clock = Clock::shared();
    const bool manual = dynamic_cast<ManualClock*>(clock.get()) != nullptr;
    // The timeout is in real seconds; with a manual clock nothing here moves the clock, so its
    // timers fire only if something else advances it.
    const double realDeadline = realNow() + timeoutSeconds;
    for (;;) {
        runPending();
        if (done()) {
            return true;
        }
        const double realLeft = realDeadline - realNow();
        if (realLeft <= 0) {
            return false;
        }
        double wait = std::min(realLeft, realTimerWait());
        if (!manual) {
            wait = std::min(wait, std::max(0.0, nextTimerDeadline() - clock->now()));
        }
        waitForEvents(wait);
    }
}

void RunLoop::run() {
    {
        std::lock_guard lock(postMutex_);
        // A stop() made before run() starts is cleared here and has no effect.
        stopRequested_ = false;
    }
    auto clock = Clock::shared();
    // A manual clock moves only when told (a command of the host's): its timers wait for that.
    const bool manual = dynamic_cast<ManualClock*>(clock.get()) != nullptr;
    for (;;) {
        runPending();
        if (stopRequested()) {
            return;
        }
        // Under a manual clock, clock timers do not limit the wait: only posts, sources and
        // real-time timers wake it.
        const double next = manual ? kForever : nextTimerDeadline();
        const double wait = next == kForever ? kForever : std::max(0.0, next - clock->now());
        waitForEvents(std::min(wait, realTimerWait()));
    }
}

void RunLoop::reset() {
    // Destroyed after the loop is emptied: their captures may post, cancel or schedule.
    std::deque<Task> droppedPosts;
    std::deque<Task> droppedReady;
    Timers droppedTimers;
    Timers droppedRealTimers;
    {
        std::lock_guard lock(postMutex_);
        droppedPosts.swap(posted_);
        hasPosted_.store(false, std::memory_order_relaxed);
        stopRequested_ = false;
    }
    droppedReady.swap(ready_);
    droppedTimers.swap(timers_);
    droppedRealTimers.swap(realTimers_);
    // Old timer ids become unknown, so cancelling them does nothing; nextTimerId_ keeps counting,
    // so they are not reused. Watched sources and busy tokens stay.
    timerKeys_.clear();
    animations_ = 0;
}

// ---- idleness

RunLoop::BusyToken& RunLoop::BusyToken::operator=(BusyToken&& other) noexcept {
    if (this != &other) {
        reset();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void RunLoop::BusyToken::reset() {
    if (id_ != 0) {
        // Always erases from the main loop's table, and the id is cleared first so a second reset
        // does nothing.
        RunLoop::main().busy_.erase(std::exchange(id_, 0));
    }
}

RunLoop::BusyToken RunLoop::beginBusy(std::string what) {
    assert(isLoopThread());
    const std::uint64_t id = nextBusyId_++;
    busy_.emplace(id, std::move(what));
    // BusyToken treats an id of 0 as empty.
    return BusyToken(id);
}

bool RunLoop::isIdle() const {
    if (!busy_.empty() || animations_ != 0 || !ready_.empty() ||
        hasPosted_.load(std::memory_order_acquire)) {
        return false;
    }
    if (timers_.empty()) {
        return true;
    }
    const double horizon = Clock::shared()->now() + kIdleHorizon;
    // Only one-shot Work timers due within kIdleHorizon keep the loop busy; repeating timers,
    // other kinds and later timers do not.
    for (auto it = timers_.begin(); it != timers_.end() && it->first.first <= horizon; ++it) {
        if (it->second.interval == 0 && it->second.kind == TimerKind::Work) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> RunLoop::busyReasons() const {
    std::vector<std::string> reasons;
    for (const auto& [id, what] : busy_) {
        reasons.push_back(what);
    }
    if (animations_ != 0) {
        reasons.emplace_back(animations_ == 1 ? "an animation"
                                              : std::to_string(animations_) + " animations");
    }
    if (!ready_.empty() || hasPosted_.load(std::memory_order_acquire)) {
        reasons.emplace_back("posted work");
    }
    const double now = Clock::shared()->now();
    for (auto it = timers_.begin(); it != timers_.end() && it->first.first <= now + kIdleHorizon;
         ++it) {
        if (it->second.interval == 0 && it->second.kind == TimerKind::Work) {
            // Rounded to tenths: a timer due in 2.34 s gives 23 tenths and prints "2.3 s". Only
            // the first such timer is reported.
            const long tenths = std::lround(std::max(0.0, it->first.first - now) * 10);
            reasons.push_back("a timer due in " + std::to_string(tenths / 10) + "." +
                              std::to_string(tenths % 10) + " s");
            break;
        }
    }
    return reasons;
}

double RunLoop::nextWorkDeadline() const {
    for (const auto& [key, timer] : timers_) {
        // Unlike isIdle, this has no horizon and takes Animation one-shots as well, skipping only
        // Ambient ones.
        if (timer.interval == 0 && timer.kind != TimerKind::Ambient) {
            return key.first;
        }
    }
    return kForever;
}

bool RunLoop::runUntilIdle(double limit) {
    auto clock = Clock::shared();
    auto* manual = dynamic_cast<ManualClock*>(clock.get());
    // The limit counts both on the app's clock and in real seconds; either one ending stops the
    // wait.
    const double deadline = clock->now() + std::max(0.0, limit);
    double realDeadline = realNow() + std::max(0.0, limit);
    bool heldSeen = false;
    for (;;) {
        runOnce();
        if (isIdle()) {
            return true;
        }
        const double now = clock->now();
        if (now >= deadline) {
            return false;
        }
        if (!manual) {
            waitForEvents(std::min({nextTimerDeadline() - now, deadline - now, realTimerWait()}));
            continue;
        }
        // Replies come in real time: wait for them before moving the clock.
        if (!heldSeen && repliesHeld_ && repliesHeld_()) {
            heldSeen = true;
            realDeadline = std::min(realDeadline, realNow() + kHeldReplyWait);
        }
        const double realLeft = realDeadline - realNow();
        // Work under way elsewhere, or a thread the app's time must not outrun (ClockHold): the
        // clock stands still while its results come in real time.
        if ((!busy_.empty() || ClockHold::anyHeld()) && realLeft > 0) {
            waitForEvents(std::min(realLeft, realTimerWait()));
            continue;
        }
        // Posted from another thread meanwhile: it runs again without moving the clock.
        if (!ready_.empty() || hasPosted_.load(std::memory_order_acquire)) {
            continue;
        }
        // With nothing else to wait for, the manual clock jumps to the next timer, the deadline or
        // its next tick.
        manual->advanceTo(std::min({nextTimerDeadline(), deadline, manual->nextTick()}));
    }
}

// ---- owners

ScopedTimer& ScopedTimer::operator=(ScopedTimer&& other) noexcept {
    if (this != &other) {
        cancel();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void ScopedTimer::cancel() {
    if (id_ != 0) {
        // Always the main loop, whatever loop the timer was scheduled on.
        RunLoop::main().cancel(id_);
        id_ = 0;
    }
}

bool ScopedTimer::isActive() const {
    // False once a one-shot timer has fired, after a reset, or after cancel.
    return id_ != 0 && RunLoop::main().isScheduled(id_);
}

ScopedSource& ScopedSource::operator=(ScopedSource&& other) noexcept {
    if (this != &other) {
        remove();
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void ScopedSource::remove() {
    if (id_ != 0) {
        RunLoop::main().unwatch(id_);
        id_ = 0;
    }
}

}  // namespace core
