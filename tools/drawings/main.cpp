// tornivo-drawings: turns a sketch source into a PNG, or an animated sketch into one PNG a
// frame ("%d" in the output's name stands for the frame's number).
//   tornivo-drawings SOURCE OUTPUT.png [SCALE]
#include <charconv>
#include <fstream>
#include <iostream>
#include <string>

#include "Sketch.h"

int main(int argc, char** argv) {
    // Exit status 2 marks a wrong invocation, 1 a file or sketch that fails.
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: tornivo-drawings SOURCE OUTPUT.png [SCALE]\n";
        return 2;
    }
    double scale = 2;
    if (argc == 4) {
        const std::string text = argv[3];
        // The whole argument must parse as a number, and only 0 < scale ≤ 4 is accepted; without
        // it each point is 2 pixels.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
        if (error != std::errc{} || end != text.data() + text.size() || scale <= 0 || scale > 4) {
            std::cerr << "tornivo-drawings: a scale from 0 to 4, not \"" << text << "\"\n";
            return 2;
        }
    }
    std::ifstream source(argv[1]);
    if (!source) {
        std::cerr << "tornivo-drawings: cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::string output = argv[2];
    const size_t slot = output.find("%d");
    const int frames = drawings::frameCount(source);
    // A "%d" is required exactly when there are several frames: a single picture with "%d", or an
    // animation without it, is refused.
    if ((frames > 1) != (slot != std::string::npos)) {
        std::cerr << "tornivo-drawings: " << argv[1] << " draws " << frames
                  << " frame(s); \"%d\" in the output's name is for animations alone\n";
        return 2;
    }
    for (int frame = 0; frame < frames; ++frame) {
        std::string file = output;
        if (slot != std::string::npos) {
            // Only the first "%d" is replaced, e.g. "gear-%d.png" becomes "gear-3.png" for frame
            // 3.
            file.replace(slot, 2, std::to_string(frame));
        }
        // Counting frames and each render read the source to its end, so its flags are cleared and
        // it is rewound every time.
        source.clear();
        source.seekg(0);
        try {
            const drawings::Canvas canvas = drawings::render(source, scale, frame);
            if (!canvas.writePng(file)) {
                std::cerr << "tornivo-drawings: cannot write " << file << "\n";
                return 1;
            }
        } catch (const drawings::SketchError& e) {
            std::cerr << argv[1] << ": " << e.what() << "\n";
            return 1;
        }
    }
    return 0;
}
