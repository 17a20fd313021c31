#pragma once

// A strict reader of the programs as a lathe controller of the GSK or FANUC kind takes them,
// written for the tests from what those controllers accept, not from the generators' code.
//
// A G-code line is words, each an address letter and a plain decimal number (an optional minus,
// digits, an optional point with digits): no exponent, no "inf" or "nan", no "+". After a
// dimension or feed address (X, Z, U, W, I, K, R, F) a whole number carries its point ("X22."):
// a FANUC control without calculator-type input reads "X22" as 0.022 mm. A Q word (a threading
// move's start angle) counts thousandths of a degree and takes no point. A macro program's lines
// are words whose value may also be a variable (#n) or a bracketed expression, an assignment
// #n=expression,
// WHILE [condition] DOn, ENDn, IF [condition] GOTOn, IF [condition] THEN assignment and GOTOn;
// expressions are numbers, variables, + - * /, brackets and TAN[...] and the like. Every line ends
// with a line feed, the last is M30, the loops nest and every jump has its label.

#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace machining_test {

class ControllerReader {
  public:
    enum class Kind { gCode, macro };

    // The first fault ("line 12 "G0 Z1e-05": ..."), or nothing when the program reads.
    static std::optional<std::string> read(std::string_view program, Kind kind) {
        return ControllerReader(kind).readProgram(program);
    }

  private:
    explicit ControllerReader(Kind kind) : kind_(kind) {}

    std::optional<std::string> readProgram(std::string_view program) {
        if (program.empty() || program.back() != '\n') {
            return "the program does not end with a line feed";
        }
        std::string_view last;
        int number = 0;
        for (size_t start = 0; start < program.size();) {
            const size_t end = program.find('\n', start);
            const std::string_view line = program.substr(start, end - start);
            ++number;
            line_ = line;
            at_ = 0;
            if (!readLine() || at_ != line_.size()) {
                return "line " + std::to_string(number) + " \"" + std::string(line) + "\": " +
                       (fault_.empty() ? "unexpected text at column " + std::to_string(at_ + 1)
                                       : fault_);
            }
            last = line;
            start = end + 1;
        }
        if (last != "M30") {
            return "the last line is not M30";
        }
        if (!loops_.empty()) {
            return "DO" + std::to_string(loops_.back()) + " without END";
        }
        for (const long jump : jumps_) {
            if (!labels_.contains(jump)) {
                return "GOTO" + std::to_string(jump) + " without its label N" +
                       std::to_string(jump);
            }
        }
        return std::nullopt;
    }

    bool readLine() {
        if (line_.empty()) {
            return fail("an empty line");
        }
        if (kind_ == Kind::macro) {
            if (peek('#')) {
                return assignment();
            }
            if (keyword("WHILE ")) {
                long loop = 0;
                if (!condition() || !keyword(" DO") || !integer(loop)) {
                    return false;
                }
                loops_.push_back(loop);
                return true;
            }
            if (keyword("END")) {
                long loop = 0;
                if (!integer(loop)) {
                    return false;
                }
                if (loops_.empty() || loops_.back() != loop) {
                    return fail("END" + std::to_string(loop) + " closes no DO" +
                                std::to_string(loop));
                }
                loops_.pop_back();
                return true;
            }
            if (keyword("IF ")) {
                if (!condition()) {
                    return false;
                }
                if (keyword(" THEN ")) {
                    return assignment();
                }
                return keyword(" GOTO") && jump();
            }
            if (keyword("GOTO")) {
                return jump();
            }
        }
        return words();
    }

    // Words, each a letter and its value, a blank between words allowed.
    bool words() {
        while (at_ < line_.size()) {
            const char letter = line_[at_];
            if (std::string_view("GMTSXZUWFQIKN").find(letter) == std::string_view::npos) {
                return fail(std::string("no address ") + letter);
            }
            ++at_;
            if (kind_ == Kind::macro && peek('#')) {
                if (!variable()) {
                    return false;
                }
            } else if (kind_ == Kind::macro && keyword("[")) {
                if (!expression() || !keyword("]")) {
                    return false;
                }
            } else if (letter == 'Q' || letter == 'N' || letter == 'G' || letter == 'M' ||
                       letter == 'T') {
                long value = 0;
                if (!integer(value)) {
                    return fail(std::string(1, letter) + " takes a whole number");
                }
                if (letter == 'N') {
                    labels_.insert(value);
                }
            } else if (!decimal(true, std::string_view("XZUWIKRF").find(letter) !=
                                          std::string_view::npos)) {
                return false;
            }
            if (at_ < line_.size() && line_[at_] == ' ') {
                ++at_;
                if (at_ == line_.size()) {
                    return fail("a blank at the end");
                }
            }
        }
        return true;
    }

    bool assignment() { return variable() && keyword("=") && expression(); }

    bool condition() {
        if (!keyword("[") || !expression() || !keyword(" ")) {
            return false;
        }
        for (const char* op : {"EQ", "NE", "GT", "GE", "LT", "LE"}) {
            if (keyword(op)) {
                return keyword(" ") && expression() && keyword("]");
            }
        }
        return fail("no comparison");
    }

    bool expression() { return chain("+-", &ControllerReader::term); }
    bool term() { return chain("*/", &ControllerReader::factor); }

    // operand, then any number of (operator, operand).
    bool chain(std::string_view operators, bool (ControllerReader::*operand)()) {
        if (!(this->*operand)()) {
            return false;
        }
        while (at_ < line_.size() && operators.find(line_[at_]) != std::string_view::npos) {
            ++at_;
            if (!(this->*operand)()) {
                return false;
            }
        }
        return true;
    }

    bool factor() {
        const bool negated = peek('-');
        if (negated) {
            ++at_;
        }
        if (peek('#')) {
            return variable();
        }
        if (keyword("[")) {
            return expression() && keyword("]");
        }
        for (const char* function : {"TAN[", "SIN[", "COS[", "ATAN[", "SQRT[", "ABS["}) {
            if (keyword(function)) {
                return expression() && keyword("]");
            }
        }
        return decimal(!negated);
    }

    bool variable() {
        long number = 0;
        return keyword("#") && integer(number);
    }

    bool jump() {
        long label = 0;
        if (!integer(label)) {
            return false;
        }
        jumps_.push_back(label);
        return true;
    }

    // A plain decimal number: -?digits(.digits)? (without the minus when signed is false). With
    // pointed, the point is required and may end the number: -?digits.digits?
    bool decimal(bool signed_ = true, bool pointed = false) {
        if (signed_ && peek('-')) {
            ++at_;
        }
        if (!digits()) {
            return fail("not a plain decimal number");
        }
        if (peek('.')) {
            ++at_;
            if (!digits() && !pointed) {
                return fail("a point without digits after it");
            }
        } else if (pointed) {
            return fail("a whole number without its decimal point");
        }
        if (at_ < line_.size() && std::isalpha(static_cast<unsigned char>(line_[at_])) &&
            std::islower(static_cast<unsigned char>(line_[at_]))) {
            return fail("not a plain decimal number");
        }
        return true;
    }

    bool integer(long& value) {
        const size_t start = at_;
        if (!digits()) {
            return fail("no whole number");
        }
        if (peek('.')) {
            return fail("a point in a whole number");
        }
        if (at_ - start > 9) {
            return fail("a whole number too long");
        }
        value = std::stol(std::string(line_.substr(start, at_ - start)));
        return true;
    }

    bool digits() {
        const size_t start = at_;
        while (at_ < line_.size() && std::isdigit(static_cast<unsigned char>(line_[at_]))) {
            ++at_;
        }
        return at_ > start;
    }

    bool peek(char c) const { return at_ < line_.size() && line_[at_] == c; }

    bool keyword(std::string_view word) {
        if (line_.substr(at_, word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return true;
    }

    bool fail(std::string why) {
        if (fault_.empty()) {
            fault_ = std::move(why);
        }
        return false;
    }

    Kind kind_;
    std::string_view line_;
    size_t at_ = 0;
    std::string fault_;
    std::vector<long> loops_;
    std::set<long> labels_;
    std::vector<long> jumps_;
};

}  // namespace machining_test
