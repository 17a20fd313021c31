#pragma once

// What the player does with its address, what happens to it, and the one function that says
// where each event leads. Nothing here knows a view or a media player: the player view holds
// one state, gathers the facts and shows what the state it is given shows.

// What the player does with its address. The view holds exactly one of these; every change
// goes through CTPPlayerView::on, and what shows for a state (the spinner, the start button's
// picture) is drawn from it.
enum class CTPPlayerState {
    Empty,        // no address: just made, or reset
    Ready,        // an address set, nothing built: the big play button waits
    Buffering,    // built and meant to play, waiting for data (the spinner turns)
    Playing,      // meant to play, with data
    Paused,       // paused by the person or the host: only play starts it again
    Interrupted,  // was playing when the app stopped being active: plays again when it is
    Ended,        // played to its end: the repeat button is offered
    Failed,       // the movie cannot be loaded
};

// What happens to the player; nextPlayerState says what each does to its state.
enum class CTPPlayerEvent {
    AddressSet,    // setVideoURL
    Built,         // configPlayer: item, player and layer made
    ItemReady,     // the item can play
    ItemFailed,    // the item cannot load
    Stalled,       // the buffer ran empty, or a seek landed where no data is yet
    KeepingUp,     // enough data again
    Play,          // the person's or the host's play (start button, slider, pan, host)
    Pause,         // the person's or the host's pause (start button, slider, pan, headphones)
    PlayedToEnd,   // the item reached its end
    Repeat,        // the repeat button
    Resigned,      // the app stopped being active
    BecameActive,  // the app is active again
    Reset,         // the playback torn down
};

// What a transition may depend on besides the state and the event: where playing goes on,
// with the spinner or without.
struct CTPPlayerFacts {
    bool itemReady = false;   // the current item can play
    bool localVideo = false;  // the address is a file on the device: it never waits for data
};

// The state `event` leads to from `state`: every transition of the player, here alone.
CTPPlayerState nextPlayerState(CTPPlayerState state, CTPPlayerEvent event, CTPPlayerFacts facts);

// Meant to play, whether or not data is there (the media player is started for these).
constexpr bool wantsPlayback(CTPPlayerState state) {
    return state == CTPPlayerState::Buffering || state == CTPPlayerState::Playing;
}

// A movie is on: the bars and the back button fade to uncover it. Without one (empty, not
// started, ended, failed) the back button stays, so that the screen can be left.
constexpr bool showsMovie(CTPPlayerState state) {
    return wantsPlayback(state) || state == CTPPlayerState::Paused ||
           state == CTPPlayerState::Interrupted;
}

// Paused by the person or the host, or not started yet: nothing plays it but play.
constexpr bool isPausedByUser(CTPPlayerState state) {
    return state == CTPPlayerState::Paused || state == CTPPlayerState::Ready;
}
