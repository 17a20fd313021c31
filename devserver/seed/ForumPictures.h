#pragma once

#include <string>

namespace devserver::pictures {

// The forum's demo pictures, drawn here (PNG): machining subjects in flat colours. Each is drawn
// once per process and kept, since every fresh data folder stores its own copies.
enum class Subject {
    ThreadSection,    // a V-thread cut into a bar, in section, 480 x 300
    TrapezoidThread,  // a trapezoidal thread, in section, 480 x 300
    SteppedShaft,     // a turned shaft with three diameters and chamfers, 600 x 240
    Insert,           // an 80-degree turning insert, 320 x 320
    Gear,             // a spur gear with a keyed bore, 360 x 360
    Chuck,            // a three-jaw chuck seen from the front, 300 x 300
    Lathe,            // a lathe from the front, 1000 x 420: wider than a phone shows
    Chip,             // a spiral chip, 300 x 400: taller than wide
    BannerLathe,      // the banner's pictures, 690 x 280
    BannerGear,
    BannerThread,
};

const std::string& draw(Subject subject);
// A thread being cut, pass by pass: `step` of `steps` (the depth grows with the step), 240 x 150.
std::string drawThreadPass(int step, int steps);

}  // namespace devserver::pictures
