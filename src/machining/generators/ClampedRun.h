#pragma once

#include <algorithm>

namespace machining {

// The values first, first ± step, ... clamped to end and stopping after end: the walk of a cut
// toward its limit (depth toward full depth, offset toward the groove's edge, angle toward the
// arc's end). The direction is the one from first to end; first == end gives that one value.
// The arithmetic is the generators' own (one double addition or subtraction, then the clamp), so
// counting and writing see the same values. A step that cannot move the value never reaches end:
// walk a run only where every value writes a line (a program's line limit ends the walk), or
// count with a limit first.
class ClampedRun {
  public:
    ClampedRun(double first, double end, double step) : first_(first), end_(end), step_(step) {}

    // The number of values, or limit + 1 when there are more than limit.
    long long count(long long limit) const {
        long long n = 0;
        for (double v = first_;; v = next(v)) {
            if (n == limit) {
                return limit + 1;
            }
            ++n;
            if (v == end_) {
                return n;
            }
        }
    }

    template <class Visit>
    void forEach(Visit&& visit) const {
        for (double v = first_;; v = next(v)) {
            visit(v);
            if (v == end_) {
                return;
            }
        }
    }

  private:
    double next(double v) const {
        return end_ > first_ ? std::min(v + step_, end_) : std::max(v - step_, end_);
    }

    double first_;
    double end_;
    double step_;
};

}  // namespace machining
