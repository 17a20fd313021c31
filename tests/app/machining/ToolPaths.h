#pragma once

// What the tests read of a tool path that the lathe model ran: the moves as text, the start
// angles of each threading pass, the passes that cut, and the steps between the passes of a
// groove.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/machining/LatheModel.h"

namespace machining_test {

// A move as a controller's block would give it: "G32 X20 Z-10 F2 Q90000" (Q only where the move
// waits for the spindle's mark).
inline std::string pathText(const LatheRun& run) {
    std::ostringstream text;
    for (const ToolMove& move : run.moves) {
        static const char* const kCodes[] = {"G0", "G1", "G2", "G3", "G32"};
        text << kCodes[static_cast<int>(move.kind)] << " X" << move.x << " Z" << move.z;
        if (move.kind != ToolMove::Kind::rapid) {
            text << " F" << move.feed;
        }
        if (move.startAngle) {
            text << " Q" << *move.startAngle;
        }
        text << "\n";
    }
    if (run.fault) {
        text << "fault: " << *run.fault << "\n";
    }
    return text.str();
}

// The start angles of a program's threading passes (modulo a turn) by the pass: where it starts
// and where it goes, to the thousandth.
using Spot = std::array<long long, 4>;
inline std::map<Spot, std::set<long long>> startAnglesBySpot(const LatheRun& run) {
    std::map<Spot, std::set<long long>> spots;
    for (const ToolMove& move : run.moves) {
        if (move.startAngle) {
            const Spot spot = {std::llround(move.fromX * 1000), std::llround(move.fromZ * 1000),
                               std::llround(move.x * 1000), std::llround(move.z * 1000)};
            spots[spot].insert(*move.startAngle % 360000);
        }
    }
    return spots;
}

// A threading pass: from the move that waits for the spindle's mark to the last move of its
// thread, each move given by where it goes.
struct ThreadPass {
    std::vector<ToolMove> moves;
};

// The passes that cut, in the order first made. A pass that repeats one already made (to the
// thousandth) cuts nothing: a program's depth may reach its last level by an increment and then
// clamp to it, where the other program lands on it exactly.
inline std::vector<ThreadPass> cuttingPasses(const LatheRun& run) {
    std::vector<ThreadPass> passes;
    std::set<std::vector<long long>> made;
    std::vector<long long> key;
    const auto close = [&] {
        if (!passes.empty() && !passes.back().moves.empty() && !made.insert(key).second) {
            passes.pop_back();
        }
        key.clear();
    };
    for (const ToolMove& move : run.moves) {
        if (move.kind != ToolMove::Kind::thread) {
            continue;
        }
        if (move.startAngle) {
            close();
            passes.emplace_back();
            key = {*move.startAngle, std::llround(move.fromX * 1000),
                   std::llround(move.fromZ * 1000)};
        }
        passes.back().moves.push_back(move);
        key.insert(key.end(), {std::llround(move.x * 1000), std::llround(move.z * 1000),
                               std::llround(move.feed * 10000)});
    }
    close();
    return passes;
}

// The first pass where two tool paths part, or "" when they cut the same to the thousandth.
inline std::string firstDifference(const LatheRun& a, const LatheRun& b) {
    const std::vector<ThreadPass> left = cuttingPasses(a);
    const std::vector<ThreadPass> right = cuttingPasses(b);
    const auto near = [](double x, double y) { return std::fabs(x - y) <= 0.001; };
    const auto same = [&](const ToolMove& m, const ToolMove& n) {
        return near(m.fromX, n.fromX) && near(m.fromZ, n.fromZ) && near(m.x, n.x) &&
               near(m.z, n.z) && std::fabs(m.feed - n.feed) <= 1e-6 * std::fabs(m.feed) &&
               m.startAngle == n.startAngle;
    };
    for (size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
        const auto& m = left[i].moves;
        const auto& n = right[i].moves;
        if (!std::equal(m.begin(), m.end(), n.begin(), n.end(), same)) {
            return "pass " + std::to_string(i + 1) + ":\n" + pathText({m, {}}) + "against\n" +
                   pathText({n, {}});
        }
    }
    return left.size() == right.size()
               ? ""
               : std::to_string(left.size()) + " passes against " + std::to_string(right.size());
}

// Every arc of a path starts at one spindle angle, each right after a thread (to a millionth of a
// degree): the first arc that does not, or nothing.
inline std::optional<std::string> arcOffTheFirstArcsAngle(const LatheRun& run) {
    std::optional<double> first;
    int arcs = 0;
    for (const ToolMove& move : run.moves) {
        if (move.kind != ToolMove::Kind::clockwise &&
            move.kind != ToolMove::Kind::counterClockwise) {
            continue;
        }
        ++arcs;
        const std::string arc = "arc " + std::to_string(arcs) + " to X" + std::to_string(move.x) +
                                " Z" + std::to_string(move.z);
        if (!move.spindleAngle) {
            return arc + " follows no thread";
        }
        if (!first) {
            first = move.spindleAngle;
        }
        if (std::fabs(std::remainder(*move.spindleAngle - *first, 360.0)) > 1e-6) {
            return arc + " starts at " + std::to_string(*move.spindleAngle) +
                   " degrees, the first at " + std::to_string(*first);
        }
    }
    if (arcs == 0) {
        return "no arc";
    }
    return std::nullopt;
}

// Each depth level of a groove cut pass beside pass (the variable-pitch thread): the passes' Z at
// the end of every turn (a threading move one lead long, so that the passes stand at the same
// spindle angle), across the groove. Where two passes stand further apart than the tool is wide,
// they leave a ridge between them: the first such place, or nothing.
inline std::optional<std::string> ridgeBetweenPasses(const LatheRun& run, double tool) {
    // Level (X, to the thousandth) -> pass -> Z at the end of each turn.
    std::map<long long, std::vector<std::vector<double>>> levels;
    std::vector<double>* pass = nullptr;
    for (const ToolMove& move : run.moves) {
        if (move.kind != ToolMove::Kind::thread) {
            pass = nullptr;
            continue;
        }
        if (move.startAngle) {
            pass = &levels[std::llround(move.x * 1000)].emplace_back();
        }
        if (pass && std::fabs(std::fabs(move.z - move.fromZ) - move.feed) <= 0.001) {
            pass->push_back(move.z);
        }
    }
    for (const auto& [x, passes] : levels) {
        const std::string level = "level X" + std::to_string(static_cast<double>(x) / 1000);
        for (size_t turn = 0; turn < passes.front().size(); ++turn) {
            std::vector<double> across;
            for (const auto& turns : passes) {
                if (turns.size() != passes.front().size()) {
                    return level + ": passes of different turns";
                }
                across.push_back(turns[turn]);
            }
            std::sort(across.begin(), across.end());
            for (size_t i = 1; i < across.size(); ++i) {
                // The lengths are written to the thousandth: their rounding adds up turn by turn.
                if (across[i] - across[i - 1] > tool + 0.001 * static_cast<double>(turn + 1)) {
                    return level + ", turn " + std::to_string(turn) + ": passes " +
                           std::to_string(across[i] - across[i - 1]) + " apart";
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace machining_test
