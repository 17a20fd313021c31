#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "machining/generators/ProgramText.h"

namespace machining {

// A program's fixed name: the file name stem (Documents/MACROCODE/NAME.txt), the viewer's title
// of the share and the server's "msTitle".
using ProgramName = std::string_view;

// The lines that frame every program: its tool line and spindle line at the head ("T0707" for
// external threads and worms, "T0909" for internal threads, "T0303" for the arc profiles), "M30"
// at the end.
struct ProgramFrame {
    std::string_view tool;
    std::string_view spindle;
};

// A program in its frame, written by a generator whose form passed its checks: the frame's lines
// around the generator's own. It is counted before a line goes to the sink: the frame's and the
// generator's lines run once on a writer that only counts them, then, within kMaxProgramLines,
// once more on the sink's. A generator writes through it once, and returns what write returns.
class FramedProgram {
  public:
    FramedProgram(const ProgramFrame& frame, ProgramSink& sink) : frame_(frame), sink_(sink) {}

    // The tool line, the spindle line, what `cut` writes, "M30". A cut may also return a Refusal
    // of its own, heeded once the whole program is counted: a program already too long is refused
    // as too long. Either way nothing is written.
    template <class Cut>
    [[nodiscard]] Refusal write(Cut&& cut) {
        return write(noLines, noLines, cut);
    }
    // The same with lines of the program's own before the tool line (`setUp`: variables that
    // need no tool) and between the tool and the spindle lines (`approach`: moves to the start
    // with the spindle still); noLines where the program has none.
    template <class SetUp, class Approach, class Cut>
    [[nodiscard]] Refusal write(SetUp&& setUp, Approach&& approach, Cut&& cut) {
        const auto whole = [&](ProgramWriter& w) {
            setUp(w);
            w.line(frame_.tool);
            approach(w);
            w.line(frame_.spindle);
            Refusal refusal;
            if constexpr (std::is_void_v<decltype(cut(w))>) {
                cut(w);
            } else {
                refusal = cut(w);
            }
            // Counted also after a cut's refusal: a program too long before it is too long.
            w.line("M30");
            return refusal;
        };
        try {
            ProgramWriter counter = ProgramWriter::counting(kMaxProgramLines);
            if (Refusal refusal = whole(counter)) {
                return refusal;
            }
        } catch (const LineLimitPassed&) {
            return std::string(kProgramTooLongMessage);
        }
        ProgramWriter writer(sink_);
        return whole(writer);
    }

    static void noLines(ProgramWriter&) {}

  private:
    const ProgramFrame& frame_;
    ProgramSink& sink_;
};

// One program variant of a generator screen: its fixed program name (the file name stem), its
// frame, and the pure function that checks the form and writes the program in its frame.
struct ProgramVariant {
    ProgramName programName;
    ProgramFrame frame;
    Refusal (*write)(const FieldTexts& fields, FramedProgram& program);

    // Returns the first failed check's message and writes nothing, or writes the whole program
    // and returns nothing. A program past kMaxProgramLines lines is refused with
    // kProgramTooLongMessage before a line is written (FramedProgram). A number that turns out not
    // finite while writing (the checks refuse every form known to make one) refuses the program
    // with kNumberOutOfRangeMessage: the sink then holds only the lines before it, which the
    // caller drops.
    Refusal generate(const FieldTexts& fields, ProgramSink& out) const;
};

// One form page: its row labels in order. Its fields carry the tags 101 + row, or 1001 + row on
// the inner page of a two-page screen.
using FormRows = std::span<const std::string_view>;

inline constexpr double kRadiansPerDegree = 0.017453292519943295;

// A dimension that must be a finite positive number is not (NaN included).
bool notPositive(double value);

// A field that reads as infinite (a number past single precision) fails its own check. A field
// that a program reads but does not check is refused by name: its label and "数据错误!"
// ("螺纹Z向起点数据错误!"). The first such field of `rows` (0-based rows of the page whose first
// tag is `firstTag`), in the order given, or nothing.
std::string fieldErrorMessage(std::string_view label);
Refusal refuseInfiniteFields(const FieldTexts& texts, FormRows labels, int firstTag,
                             std::initializer_list<int> rows);

}  // namespace machining
