#pragma once

#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "machining/Generator.h"
#include "machining/ProgramText.h"

// Running a program variant in tests: its refusal, its text and its lines.
namespace generator_run {

struct Outcome {
    machining::Refusal refusal;
    std::string text;

    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            result.push_back(line);
        }
        return result;
    }
};

inline Outcome run(const machining::ProgramVariant& variant, const machining::FieldTexts& fields) {
    machining::StringSink sink;
    Outcome outcome;
    outcome.refusal = variant.generate(fields, sink);
    outcome.text = std::move(sink.text);
    return outcome;
}

// Counts lines without keeping them, for programs near the line budget.
class LineCounter final : public machining::ProgramSink {
  public:
    void write(std::string_view piece) override {
        for (char c : piece) {
            lines += c == '\n';
        }
        last.assign(piece);
    }
    long long lines = 0;
    std::string last;
};

// The form with some fields changed; an empty text clears a field.
inline machining::FieldTexts with(machining::FieldTexts fields,
                                  std::initializer_list<std::pair<int, const char*>> changes) {
    for (const auto& [tag, text] : changes) {
        fields[tag] = text;
    }
    return fields;
}

}  // namespace generator_run
