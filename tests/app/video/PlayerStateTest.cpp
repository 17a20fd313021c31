// The player's transitions, all of them: every state, event and set of facts against one table
// of what changes. A pair the table does not name leaves the state as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "video/CTPPlayerState.h"

namespace video_test {
namespace {

using S = CTPPlayerState;
using E = CTPPlayerEvent;

// Checks nextPlayerState against a table over every state, every event and all four combinations
// of the two facts. Each Change row names an event, the states it applies in, a condition on the
// facts and the resulting state; expected() returns the first matching row's target and otherwise
// the state unchanged. Rows for one event and state use complementary conditions, Local against
// Remote or CanPlay against WaitsForData, so at most one of them matches and row order does not
// change the result. Each failure prints the state, event and facts as numbers.
const std::vector<S> kAllStates = {S::Empty,  S::Ready,       S::Buffering, S::Playing,
                                   S::Paused, S::Interrupted, S::Ended,     S::Failed};
const std::vector<E> kAllEvents = {E::AddressSet,  E::Built,     E::ItemReady, E::ItemFailed,
                                   E::Stalled,     E::KeepingUp, E::Play,      E::Pause,
                                   E::PlayedToEnd, E::Repeat,    E::Resigned,  E::BecameActive,
                                   E::Reset};
// The four combinations of itemReady and localVideo, so every When condition is tested both true
// and false.
const std::vector<CTPPlayerFacts> kAllFacts = {
    {.itemReady = false, .localVideo = false},
    {.itemReady = true, .localVideo = false},
    {.itemReady = false, .localVideo = true},
    {.itemReady = true, .localVideo = true},
};

// Which facts a row holds for.
enum class When {
    Always,
    Local,         // the file is on the device
    Remote,        // the movie comes over the network
    CanPlay,       // the item is ready or the file is here: no spinner
    WaitsForData,  // neither: the spinner turns
};

// Maps a row's condition to the facts, for example CanPlay with itemReady false and localVideo
// true holds.
bool holds(When when, CTPPlayerFacts facts) {
    switch (when) {
        case When::Always:
            return true;
        case When::Local:
            return facts.localVideo;
        case When::Remote:
            return !facts.localVideo;
        case When::CanPlay:
            return facts.itemReady || facts.localVideo;
        case When::WaitsForData:
            return !facts.itemReady && !facts.localVideo;
    }
    // Reached only for a value outside the enum, which then matches no row.
    return false;
}

struct Change {
    E event;
    std::vector<S> from;
    When when;
    S to;
};

// Every state but Empty and Ready, the ones reached once the player item exists; ItemFailed moves
// only these to Failed.
const std::vector<S> kBuilt = {S::Buffering,   S::Playing, S::Paused,
                               S::Interrupted, S::Ended,   S::Failed};

const std::vector<Change> kChanges = {
    {E::AddressSet, kAllStates, When::Always, S::Ready},
    {E::Built, kAllStates, When::Local, S::Playing},
    {E::Built, kAllStates, When::Remote, S::Buffering},
    {E::ItemReady, {S::Buffering}, When::Always, S::Playing},
    {E::ItemFailed, kBuilt, When::Always, S::Failed},
    {E::Stalled, {S::Playing}, When::Always, S::Buffering},
    {E::KeepingUp, {S::Buffering}, When::Always, S::Playing},
    {E::Play, {S::Paused, S::Interrupted}, When::CanPlay, S::Playing},
    {E::Play, {S::Paused, S::Interrupted}, When::WaitsForData, S::Buffering},
    {E::Pause, {S::Buffering, S::Playing, S::Interrupted}, When::Always, S::Paused},
    {E::PlayedToEnd, {S::Buffering, S::Playing, S::Paused, S::Interrupted}, When::Always, S::Ended},
    {E::Repeat, {S::Ended}, When::CanPlay, S::Playing},
    {E::Repeat, {S::Ended}, When::WaitsForData, S::Buffering},
    {E::Resigned, {S::Buffering, S::Playing}, When::Always, S::Interrupted},
    {E::BecameActive, {S::Interrupted}, When::CanPlay, S::Playing},
    {E::BecameActive, {S::Interrupted}, When::WaitsForData, S::Buffering},
    {E::Reset, kAllStates, When::Always, S::Empty},
};

// For Paused, Play, itemReady false and localVideo false, the WaitsForData row matches and gives
// Buffering; Ended on Pause matches no row and stays Ended.
S expected(S state, E event, CTPPlayerFacts facts) {
    for (const auto& change : kChanges) {
        if (change.event == event && holds(change.when, facts) &&
            std::find(change.from.begin(), change.from.end(), state) != change.from.end()) {
            return change.to;
        }
    }
    return state;
}

TEST(PlayerTransitions, EveryStateEventAndFactLeadsWhereTheTableSays) {
    for (const S state : kAllStates) {
        for (const E event : kAllEvents) {
            for (const auto& facts : kAllFacts) {
                EXPECT_EQ(nextPlayerState(state, event, facts), expected(state, event, facts))
                    << "from " << static_cast<int>(state) << " on " << static_cast<int>(event)
                    << " ready " << facts.itemReady << " local " << facts.localVideo;
            }
        }
    }
}

}  // namespace
}  // namespace video_test
