// tornivo-drawings: turns a sketch source into a PNG.
//   tornivo-drawings SOURCE OUTPUT.png [SCALE]
#include <charconv>
#include <fstream>
#include <iostream>
#include <string>

#include "Sketch.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: tornivo-drawings SOURCE OUTPUT.png [SCALE]\n";
        return 2;
    }
    double scale = 2;
    if (argc == 4) {
        const std::string text = argv[3];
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
    try {
        const drawings::Canvas canvas = drawings::render(source, scale);
        if (!canvas.writePng(argv[2])) {
            std::cerr << "tornivo-drawings: cannot write " << argv[2] << "\n";
            return 1;
        }
    } catch (const drawings::SketchError& e) {
        std::cerr << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
