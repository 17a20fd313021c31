#pragma once

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machining/generators/Generator.h"

namespace machining_test {

using namespace machining;

// One generation: the refusal, or the program's text and its lines.
struct GeneratorRun {
    Refusal refusal;
    std::string text;
    std::vector<std::string> lines;
};

inline GeneratorRun runGenerator(const ProgramVariant& variant, const FieldTexts& fields) {
    StringSink sink;
    GeneratorRun run{variant.generate(fields, sink), std::move(sink.text), {}};
    size_t start = 0;
    for (size_t end; (end = run.text.find('\n', start)) != std::string::npos; start = end + 1) {
        run.lines.emplace_back(run.text, start, end - start);
    }
    return run;
}

// A form's field texts in row order, tagged from firstTag.
inline FieldTexts formTexts(std::initializer_list<std::string_view> texts, int firstTag = 101) {
    FieldTexts fields;
    int tag = firstTag;
    for (std::string_view text : texts) {
        fields[tag++] = std::string(text);
    }
    return fields;
}

// A form's field texts in row order with some rows (counted from 0, each with its new text)
// changed.
inline FieldTexts formTextsWith(std::initializer_list<std::string_view> texts,
                                std::initializer_list<std::pair<int, const char*>> rowChanges,
                                int firstTag = 101) {
    FieldTexts fields = formTexts(texts, firstTag);
    for (const auto& [row, text] : rowChanges) {
        fields[firstTag + row] = text;
    }
    return fields;
}

// The lines [first, first + count) of a program (those of them that exist).
inline std::vector<std::string> linesAt(const std::vector<std::string>& lines, size_t first,
                                        size_t count) {
    if (first >= lines.size()) {
        return {};
    }
    const size_t end = first + std::min(count, lines.size() - first);
    return {lines.begin() + static_cast<long>(first), lines.begin() + static_cast<long>(end)};
}

// The distinct Q words (start angles) of a program's lines, in order of first appearance.
inline std::vector<std::string> startWords(const std::vector<std::string>& lines) {
    std::vector<std::string> words;
    for (const auto& line : lines) {
        const auto q = line.find(" Q");
        if (q != std::string::npos &&
            std::find(words.begin(), words.end(), line.substr(q + 1)) == words.end()) {
            words.push_back(line.substr(q + 1));
        }
    }
    return words;
}

// The worked example form of each program, registered by the program's own tests, for the checks
// that run over the whole catalogue.
inline std::map<const ProgramVariant*, FieldTexts>& workedExamples() {
    static std::map<const ProgramVariant*, FieldTexts> examples;
    return examples;
}
inline bool registerWorkedExamples(
    std::initializer_list<std::pair<const ProgramVariant*, FieldTexts>> examples) {
    for (const auto& [variant, fields] : examples) {
        workedExamples()[variant] = fields;
    }
    return true;
}

// Counts lines without keeping them, for programs near the line budget.
class LineCounter final : public ProgramSink {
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
inline FieldTexts with(FieldTexts fields,
                       std::initializer_list<std::pair<int, const char*>> changes) {
    for (const auto& [tag, text] : changes) {
        fields[tag] = text;
    }
    return fields;
}

}  // namespace machining_test
