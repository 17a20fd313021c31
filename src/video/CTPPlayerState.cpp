/*
 * Says where each player event leads, as a pure function of the current state, the event and two
 * facts about the item; CTPPlayerView::on stores its result. Events that do not apply leave the
 * state as it is.
 */
#include "video/CTPPlayerState.h"

CTPPlayerState nextPlayerState(CTPPlayerState state, CTPPlayerEvent event, CTPPlayerFacts facts) {
    using S = CTPPlayerState;
    using E = CTPPlayerEvent;
    const S now = state;
    // Where playing goes on: the spinner until the item can play, unless the file is here.
    const S resumed = facts.itemReady || facts.localVideo ? S::Playing : S::Buffering;
    // Built means past Ready; an ItemFailed that arrives before a player exists leaves Empty or
    // Ready unchanged.
    const bool built = now != S::Empty && now != S::Ready;
    switch (event) {
        case E::AddressSet:
            return S::Ready;
        case E::Built:
            // Built moves to Playing at once for a local file and to Buffering otherwise, from any
            // state.
            return facts.localVideo ? S::Playing : S::Buffering;
        case E::ItemReady:
            return now == S::Buffering ? S::Playing : now;
        case E::ItemFailed:
            return built ? S::Failed : now;
        case E::Stalled:
            return wantsPlayback(now) ? S::Buffering : now;
        case E::KeepingUp:
            return now == S::Buffering ? S::Playing : now;
        case E::Play:
            return now == S::Paused || now == S::Interrupted ? resumed : now;
        case E::Pause:
            return wantsPlayback(now) || now == S::Interrupted ? S::Paused : now;
        case E::PlayedToEnd:
            return built && now != S::Failed ? S::Ended : now;
        case E::Repeat:
            return now == S::Ended ? resumed : now;
        case E::Resigned:
            return wantsPlayback(now) ? S::Interrupted : now;
        case E::BecameActive:
            return now == S::Interrupted ? resumed : now;
        case E::Reset:
            return S::Empty;
    }
    // Reached only for a value outside the listed events.
    return now;
}
