/*
 * Runs a variant in its frame, turning a non-finite number reported by the sink into a refusal,
 * and holds the field checks the forms share.
 */
#include "machining/generators/Generator.h"

#include <cmath>

namespace machining {

Refusal ProgramVariant::generate(const FieldTexts& fields, ProgramSink& out) const {
    // Reset before each run, so a non-finite value left from an earlier program cannot refuse this
    // one.
    out.nonFinite_ = false;
    FramedProgram program(frame, out);
    Refusal refusal = write(fields, program);
    if (!refusal && out.nonFinite_) {
        return std::string(kNumberOutOfRangeMessage);
    }
    return refusal;
}

bool notPositive(double value) {
    // Written as !(value > 0) so that NaN, which fails every comparison, counts as not positive.
    return !(value > 0) || std::isinf(value);
}

std::string fieldErrorMessage(std::string_view label) {
    return std::string(label) + "数据错误!";
}

Refusal refuseInfiniteFields(const FieldTexts& texts, FormRows labels, int firstTag,
                             std::initializer_list<int> rows) {
    const Fields fields(texts, firstTag);
    for (const int row : rows) {
        if (std::isinf(fields[row])) {
            return fieldErrorMessage(labels[static_cast<size_t>(row)]);
        }
    }
    return std::nullopt;
}

}  // namespace machining
