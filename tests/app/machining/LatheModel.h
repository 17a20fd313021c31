#pragma once

// A model of a lathe controller of the GSK or FANUC kind running a program to its tool path,
// written for the tests from how those controllers work, not from the generators' code.
//
// Units are those of a FANUC control without calculator-type decimal input, its default: after X,
// Z, U, W, I, K, R and F a number with a decimal point is millimetres, and a whole number without
// one counts the least increment, a thousandth ("X22" is 0.022 mm); a variable's or an
// expression's value is millimetres. A Q word (a threading move's start angle) counts thousandths
// of a degree and takes no point; a value given to it from a variable or an expression is rounded
// to a whole count of that unit ("Q#12" with #12 = 180 is 0.18 degrees). X is a diameter, U an
// increment of it; I is a radius, K a length.
//
// Motion: G0, G1, G2, G3 and G32 are modal, as is F. A G32 block that follows another kind of
// move waits for the spindle's one-turn mark and starts at its Q angle (0 without one); a G32
// right after a G32 goes on with the same thread without waiting. A thread turns the spindle by
// its length over its lead, the length along its longer axis: Z, or X on the diameter or on the
// radius as the control reads an X-only lead (XLead). A move fed per turn right after a thread
// starts at the spindle's angle where the thread ended; the model follows the spindle no further.
// Macro statements: #n=expression, WHILE [condition] DOm ... ENDm, IF [condition] GOTOn,
// IF [condition] THEN #n=expression, GOTOn and the labels Nn; TAN, SIN, COS and ATAN work in
// degrees. The program stops at M30.

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace machining_test {

struct ToolMove {
    enum class Kind { rapid, feed, clockwise, counterClockwise, thread };
    Kind kind;
    // From and to, X as a diameter; the first move starts from an unknown point (NaN).
    double fromX, fromZ, x, z;
    double feed;  // F in force, per spindle turn
    // A threading move that waits for the spindle's mark: its start angle, thousandths of a degree.
    std::optional<long long> startAngle;
    // A move fed per turn (G1, G2, G3) right after a thread: the spindle's angle where it starts,
    // degrees from the mark, in [0, 360).
    std::optional<double> spindleAngle = std::nullopt;
};

// How a control reads the lead of a thread along X: per diameter or per radius of travel.
enum class XLead { diameter, radius };

struct LatheRun {
    std::vector<ToolMove> moves;
    // What stopped the program before its M30 ("line 12 "Q1.5": ..."), or nothing.
    std::optional<std::string> fault;
};

class LatheModel {
  public:
    // Programs loop by their own counts; one that runs past this many statements does not end.
    static constexpr long long kStatementLimit = 20'000'000;

    static LatheRun run(std::string_view program, XLead xLead = XLead::diameter,
                        long long statementLimit = kStatementLimit) {
        LatheModel model;
        model.xLead_ = xLead;
        model.load(program);
        if (!model.fault_) {
            model.execute(statementLimit);
        }
        return {std::move(model.moves_), std::move(model.fault_)};
    }

  private:
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

    struct Loop {
        size_t whileLine = 0;
        size_t endLine = 0;
    };

    void load(std::string_view program) {
        std::vector<std::pair<long, size_t>> open;  // DO number, WHILE line
        for (size_t start = 0; start < program.size();) {
            size_t end = program.find('\n', start);
            if (end == std::string_view::npos) {
                end = program.size();
            }
            lines_.push_back(program.substr(start, end - start));
            start = end + 1;
        }
        moves_.reserve(lines_.size());  // a program of G code moves about once a line
        for (size_t i = 0; i < lines_.size(); ++i) {
            line_ = lines_[i];
            at_ = 0;
            long number = 0;
            if (keyword("N") && integer(number) && at_ == line_.size()) {
                labels_[number] = i;
            } else if (line_.starts_with("WHILE ")) {
                const size_t d = line_.rfind(" DO");
                open.emplace_back(std::stol(std::string(line_.substr(d + 3))), i);
            } else if (at_ = 0; keyword("END") && integer(number)) {
                if (open.empty() || open.back().first != number) {
                    fail(i, "END without its DO");
                    return;
                }
                loops_.resize(lines_.size());
                loops_[open.back().second] = {open.back().second, i};
                loops_[i] = {open.back().second, i};
                open.pop_back();
            }
        }
        if (!open.empty()) {
            fail(open.back().second, "DO without its END");
        }
    }

    void execute(long long statementLimit) {
        long long statements = 0;
        for (size_t pc = 0; pc < lines_.size() && !fault_ && !stopped_;) {
            if (++statements > statementLimit) {
                fail(pc, "the program does not end");
                return;
            }
            line_ = lines_[pc];
            at_ = 0;
            pc = statement(pc);
        }
        if (!fault_ && !stopped_) {
            fault_ = "the program ends without M30";
        }
    }

    // Runs the line at pc; the next line to run.
    size_t statement(size_t pc) {
        if (peek('#')) {
            assign(pc);
            return pc + 1;
        }
        if (keyword("WHILE")) {
            const bool holds = condition(pc);
            return holds ? pc + 1 : loops_[pc].endLine + 1;
        }
        long number = 0;
        if (keyword("END") && integer(number)) {
            return loops_[pc].whileLine;
        }
        if (keyword("IF")) {
            const bool holds = condition(pc);
            if (keyword("THEN")) {
                if (holds) {
                    assign(pc);
                }
                return pc + 1;
            }
            if (keyword("GOTO") && integer(number)) {
                return holds ? jump(pc, number) : pc + 1;
            }
            fail(pc, "IF without THEN or GOTO");
            return pc;
        }
        if (keyword("GOTO") && integer(number)) {
            return jump(pc, number);
        }
        block(pc);
        return pc + 1;
    }

    size_t jump(size_t pc, long label) {
        const auto it = labels_.find(label);
        if (it == labels_.end()) {
            fail(pc, "no label N" + std::to_string(label));
            return pc;
        }
        return it->second;
    }

    void assign(size_t pc) {
        long number = 0;
        if (!keyword("#") || !integer(number) || !keyword("=")) {
            fail(pc, "not an assignment");
            return;
        }
        const double value = expression(pc);
        if (!fault_) {
            if (static_cast<size_t>(number) >= variables_.size()) {
                variables_.resize(static_cast<size_t>(number) + 1);
            }
            variables_[static_cast<size_t>(number)] = value;
        }
    }

    bool condition(size_t pc) {
        if (!keyword("[")) {
            fail(pc, "a condition without [");
            return false;
        }
        const double left = expression(pc);
        using namespace std::string_view_literals;
        for (const std::string_view o : {"EQ"sv, "NE"sv, "GT"sv, "GE"sv, "LT"sv, "LE"sv}) {
            if (keyword(o)) {
                const double right = expression(pc);
                if (!keyword("]")) {
                    fail(pc, "a condition without ]");
                }
                return o == "EQ"   ? left == right
                       : o == "NE" ? left != right
                       : o == "GT" ? left > right
                       : o == "GE" ? left >= right
                       : o == "LT" ? left < right
                                   : left <= right;
            }
        }
        fail(pc, "no comparison");
        return false;
    }

    double expression(size_t pc) {
        double value = term(pc);
        while (!fault_) {
            if (keyword("+")) {
                value += term(pc);
            } else if (keyword("-")) {
                value -= term(pc);
            } else {
                return value;
            }
        }
        return value;
    }

    double term(size_t pc) {
        double value = factor(pc);
        while (!fault_) {
            if (keyword("*")) {
                value *= factor(pc);
            } else if (keyword("/")) {
                const double divisor = factor(pc);
                if (divisor == 0) {
                    fail(pc, "a division by zero");
                    return 0;
                }
                value /= divisor;
            } else {
                return value;
            }
        }
        return value;
    }

    double factor(size_t pc) {
        constexpr double kRadians = 3.14159265358979323846 / 180;
        if (keyword("-")) {
            return -factor(pc);
        }
        if (peek('#')) {
            return variable(pc);
        }
        if (keyword("[")) {
            const double value = expression(pc);
            close(pc);
            return value;
        }
        if (at_ == line_.size() || !std::isupper(static_cast<unsigned char>(line_[at_]))) {
            bool pointed = false;
            return number(pc, pointed);
        }
        const struct {
            std::string_view name;
            double (*apply)(double);
        } functions[] = {
            {"TAN[", [](double a) { return std::tan(a * kRadians); }},
            {"SIN[", [](double a) { return std::sin(a * kRadians); }},
            {"COS[", [](double a) { return std::cos(a * kRadians); }},
            {"ATAN[", [](double v) { return std::atan(v) / kRadians; }},
            {"SQRT[", [](double v) { return std::sqrt(v); }},
            {"ABS[", [](double v) { return std::fabs(v); }},
        };
        for (const auto& function : functions) {
            if (keyword(function.name)) {
                const double value = function.apply(expression(pc));
                close(pc);
                return value;
            }
        }
        fail(pc, "not a number");
        return 0;
    }

    void close(size_t pc) {
        if (!keyword("]")) {
            fail(pc, "a [ without its ]");
        }
    }

    double variable(size_t pc) {
        long number = 0;
        keyword("#");
        if (!integer(number)) {
            fail(pc, "# without a number");
            return 0;
        }
        const auto index = static_cast<size_t>(number);
        if (index >= variables_.size() || !variables_[index]) {
            fail(pc, "#" + std::to_string(number) + " is read before it is set");
            return 0;
        }
        return *variables_[index];
    }

    // A plain decimal number: -?digits(.digits?)?; pointed tells whether it had its point.
    double number(size_t pc, bool& pointed) {
        skipBlanks();
        const size_t start = at_;
        if (peek('-')) {
            ++at_;
        }
        const size_t digitsStart = at_;
        while (at_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[at_]))) {
            ++at_;
        }
        pointed = peek('.');
        if (pointed) {
            ++at_;
            while (at_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[at_]))) {
                ++at_;
            }
        }
        if (at_ == digitsStart || (at_ == digitsStart + 1 && pointed)) {
            fail(pc, "not a number");
            return 0;
        }
        double value = 0;
        std::from_chars(line_.data() + start, line_.data() + at_, value);
        return value;
    }

    // A block of words: G, M, T, S, N, X, Z, U, W, I, K, R, F and Q.
    void block(size_t pc) {
        std::array<std::optional<double>, 26> words;
        const auto has = [&words](char letter) { return words[letter - 'A'].has_value(); };
        const auto word = [&words](char letter) { return *words[letter - 'A']; };
        while (!fault_) {
            skipBlanks();
            if (at_ == line_.size()) {
                break;
            }
            const char letter = line_[at_++];
            if (std::string_view("GMTSNXZUWIKRFQ").find(letter) == std::string_view::npos) {
                fail(pc, std::string("no address ") + letter);
                return;
            }
            // A value: a variable or a bracketed expression (millimetres, or for Q thousandths
            // rounded to a whole count), else a literal (a whole one without its point counts
            // thousandths after a dimension or feed address).
            double value = 0;
            bool literal = false;
            bool pointed = false;
            if (peek('#')) {
                value = variable(pc);
            } else if (keyword("[")) {
                value = expression(pc);
                close(pc);
            } else {
                literal = true;
                value = number(pc, pointed);
            }
            if (letter == 'Q') {
                if (literal && pointed) {
                    fail(pc, "Q takes no decimal point");
                    return;
                }
                value = std::round(value);
            } else if (literal && !pointed &&
                       std::string_view("XZUWIKRF").find(letter) != std::string_view::npos) {
                value /= 1000;
            }
            if (letter == 'G') {
                gCode(pc, value);
            } else if (letter == 'M') {
                stopped_ = stopped_ || value == 30;
            } else {
                words[letter - 'A'] = value;
            }
        }
        if (fault_) {
            return;
        }
        if (has('F')) {
            feed_ = word('F');
        }
        const bool moves = has('X') || has('Z') || has('U') || has('W');
        if (!moves) {
            return;
        }
        if (!motion_) {
            fail(pc, "a move without a motion mode");
            return;
        }
        ToolMove move{*motion_, x_, z_, x_, z_, feed_, std::nullopt};
        if (has('X')) {
            move.x = word('X');
        }
        if (has('U')) {
            move.x += word('U');
        }
        if (has('Z')) {
            move.z = word('Z');
        }
        if (has('W')) {
            move.z += word('W');
        }
        if (move.kind == ToolMove::Kind::thread &&
            (moves_.empty() || moves_.back().kind != ToolMove::Kind::thread)) {
            move.startAngle = has('Q') ? static_cast<long long>(word('Q')) : 0;
        }
        turnSpindle(move);
        x_ = move.x;
        z_ = move.z;
        moves_.push_back(move);
    }

    // Where the spindle stands after the move, as far as the model follows it.
    void turnSpindle(ToolMove& move) {
        if (move.kind != ToolMove::Kind::thread) {
            if (move.kind != ToolMove::Kind::rapid) {
                move.spindleAngle = spindle_;
            }
            spindle_.reset();
            return;
        }
        const double start = move.startAngle ? static_cast<double>(*move.startAngle) / 1000
                                             : spindle_.value_or(kNaN);
        const double alongX = std::fabs(move.x - move.fromX) / (xLead_ == XLead::radius ? 2 : 1);
        const double alongZ = std::fabs(move.z - move.fromZ);
        // The longer axis, X counted on the radius.
        const double length = alongZ >= std::fabs(move.x - move.fromX) / 2 ? alongZ : alongX;
        const double angle = std::fmod(start + 360 * length / move.feed, 360.0);
        spindle_ = !std::isfinite(angle) ? std::nullopt
                                         : std::optional<double>(angle < 0 ? angle + 360 : angle);
    }

    void gCode(size_t pc, double code) {
        if (code == 0) {
            motion_ = ToolMove::Kind::rapid;
        } else if (code == 1) {
            motion_ = ToolMove::Kind::feed;
        } else if (code == 2) {
            motion_ = ToolMove::Kind::clockwise;
        } else if (code == 3) {
            motion_ = ToolMove::Kind::counterClockwise;
        } else if (code == 32) {
            motion_ = ToolMove::Kind::thread;
        } else if (code != 99) {  // G99: feed per spindle turn, the only feed the programs use
            fail(pc, "G" + std::to_string(static_cast<long>(code)) + " is not modelled");
        }
    }

    bool integer(long& value) {
        const size_t start = at_;
        while (at_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[at_]))) {
            ++at_;
        }
        if (at_ == start || at_ - start > 9) {
            at_ = start;
            return false;
        }
        std::from_chars(line_.data() + start, line_.data() + at_, value);
        return true;
    }

    void skipBlanks() {
        while (at_ < line_.size() && line_[at_] == ' ') {
            ++at_;
        }
    }

    bool peek(char c) {
        skipBlanks();
        return at_ < line_.size() && line_[at_] == c;
    }

    bool keyword(std::string_view word) {
        skipBlanks();
        // The first character alone turns most words away, and is cheap to look at.
        if (at_ == line_.size() || line_[at_] != word[0] ||
            line_.substr(at_, word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return true;
    }

    void fail(size_t pc, const std::string& why) {
        if (!fault_) {
            fault_ =
                "line " + std::to_string(pc + 1) + " \"" + std::string(lines_[pc]) + "\": " + why;
        }
    }

    std::vector<std::string_view> lines_;
    std::map<long, size_t> labels_;
    std::vector<Loop> loops_;                       // by the line of its WHILE and of its END
    std::vector<std::optional<double>> variables_;  // by number
    std::string_view line_;
    size_t at_ = 0;
    std::optional<ToolMove::Kind> motion_;
    double feed_ = 0;
    double x_ = kNaN;
    double z_ = kNaN;
    XLead xLead_ = XLead::diameter;
    std::optional<double> spindle_;  // degrees from the mark, while a thread has just ended
    bool stopped_ = false;
    std::vector<ToolMove> moves_;
    std::optional<std::string> fault_;
};

}  // namespace machining_test
