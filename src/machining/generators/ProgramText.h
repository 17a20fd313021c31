#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The number rules shared by every thread and worm generator, and the sink their programs are
// written to. Nothing here depends on the C library's locale.
namespace machining {

// Reads a form field as the form does: leading blanks skipped, then the longest prefix that is a
// decimal number (sign, digits, one point, an exponent only when digits follow it), rounded to
// single precision and widened back. An empty or unreadable text reads 0; "nan", "inf" and
// hexadecimal texts are not numbers. A value too large for single precision reads as infinity.
double readField(std::string_view text);
// Whether readField finds a number in the text; an empty or unreadable text reads 0 without one.
bool holdsNumber(std::string_view text);

// How a program writes a number, locale-free: "%g" as C prints it (six significant digits) where
// that is plain decimal; a value "%g" would write with an exponent (below 0.0001, from 1000000 up)
// in fixed notation with at most four decimals, trailing zeros and point dropped, and 0 for one
// that rounds to zero. A lathe controller reads "Z-2.98023e-08" as Z-2.98023 and an E word.
// A value that is not finite has no text: nothing is written and the answer is false.
bool appendNumber(std::string& out, double value);
// appendNumber for a number written at the end of a program line: a whole number right after a
// dimension or feed address (X, Z, U, W, I, K, R or F, with or without a minus after it) gets its
// decimal point, "X22." and "W-3.". A FANUC control without calculator-type input reads "X22" as
// 0.022 mm; "X22." is 22 mm on every control. Elsewhere (Q, assignments, expressions) a number is
// left as appendNumber writes it.
bool appendWordValue(std::string& line, double value);
// "%.3f" as C prints it; false, writing nothing, for a value that is not finite.
bool appendFixed3(std::string& out, double value);
std::string formatNumber(double value);
std::string formatFixed3(double value);

// The start angles of a multi-start thread: q = 0, q + 360/n, ... while q < 360, q summed in
// double precision. A whole n gives exactly n starts (the running sum can otherwise land just
// under 360 and add one); a fractional n gives the next whole number of starts. Requires n > 0.
// Walked, not held: a program's line limit ends a walk of more starts than it can write.
class StartAngles {
  public:
    explicit StartAngles(double starts);

    class Iterator {
      public:
        double operator*() const { return angle_; }
        Iterator& operator++() {
            angle_ += step_;
            ++index_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }

      private:
        friend class StartAngles;
        Iterator(double step, long long index) : step_(step), index_(index) {}
        double angle_ = 0.0;
        double step_;
        long long index_;
    };

    Iterator begin() const { return {step_, 0}; }
    Iterator end() const { return {step_, count_}; }

  private:
    long long count_;
    double step_;
};
// How many angles StartAngles(starts) gives (saturating at the largest long long).
long long startCount(double starts);

// The most lines a program may have; a longer one is refused before a line is written
// (FramedProgram counts it first).
inline constexpr long long kMaxProgramLines = 1'000'000;
inline constexpr std::string_view kProgramTooLongMessage = "程序超过1000000行,请检查输入的参数!";
// A program whose numbers would not all be finite is refused with this message, where no check of
// a field refuses its form first.
inline constexpr std::string_view kNumberOutOfRangeMessage = "数值超出范围,请检查输入的参数!";

// The field texts of one form page, by tag (101 + row, or 1001 + row on an inner page).
using FieldTexts = std::map<int, std::string>;

class Fields {
  public:
    explicit Fields(const FieldTexts& texts, int firstTag = 101)
        : texts_(texts), first_(firstTag) {}
    // The value of the field on the given row (0-based), read with readField; a missing field is 0.
    double operator[](int row) const;
    // The raw text of the field on the given row.
    std::string_view text(int row) const;

  private:
    const FieldTexts& texts_;
    int first_;
};

// Where a program goes, piece by piece. The app writes to a file; tests and benchmarks collect
// text.
class ProgramSink {
  public:
    virtual ~ProgramSink() = default;
    virtual void write(std::string_view piece) = 0;
    // Whether a writer met a number that is not finite: that line and every later one were
    // dropped, and the program is refused (ProgramVariant::generate).
    bool nonFinite() const { return nonFinite_; }

  private:
    friend class ProgramWriter;
    friend struct ProgramVariant;
    bool nonFinite_ = false;
};

class StringSink final : public ProgramSink {
  public:
    void write(std::string_view piece) override { text.append(piece); }
    std::string text;
};

// Thrown by a counting ProgramWriter at the first line past its limit: it ends a generator's
// loops, however long they would go on.
struct LineLimitPassed {};

// Builds one line at a time and hands each finished line to the sink.
class ProgramWriter {
  public:
    explicit ProgramWriter(ProgramSink& sink) : sink_(&sink) {}
    // Writes nothing and counts the lines; throws LineLimitPassed at the first past `limit`.
    static ProgramWriter counting(long long limit) { return ProgramWriter(limit); }

    ProgramWriter& operator<<(std::string_view text) {
        if (sink_) {
            line_.append(text);
        }
        return *this;
    }
    ProgramWriter& operator<<(const char* text) {
        if (sink_) {
            line_.append(text);
        }
        return *this;
    }
    // Numbers go out by appendWordValue; use fixed3() for the few "%.3f" values.
    ProgramWriter& operator<<(double value) {
        if (sink_) {
            keep(appendWordValue(line_, value));
        }
        return *this;
    }
    ProgramWriter& operator<<(int value) { return *this << static_cast<double>(value); }
    ProgramWriter& fixed3(double value) {
        if (sink_) {
            keep(appendFixed3(line_, value));
        }
        return *this;
    }
    // The Q word of a threading move: the start angle in whole thousandths of a degree, the unit
    // of a lathe controller's Q address, which takes no decimal point (180 degrees: Q180000).
    ProgramWriter& startAngle(double degrees);
    // Ends the line with "\n" and writes it; once a number was not finite, nothing is written.
    void endLine();
    // Writes a whole line ("\n" added).
    void line(std::string_view text) {
        *this << text;
        endLine();
    }
    long long lines() const { return lines_; }

  private:
    explicit ProgramWriter(long long limit) : sink_(nullptr), limit_(limit) {}

    void keep(bool finite) {
        if (!finite) {
            sink_->nonFinite_ = true;
        }
    }

    ProgramSink* sink_;  // none while counting
    long long limit_ = 0;
    std::string line_;
    long long lines_ = 0;
};

// A check's outcome or a generator's: empty when it passed, else the message to show.
using Refusal = std::optional<std::string>;

}  // namespace machining
