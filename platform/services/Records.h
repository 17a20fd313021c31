#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace svc {

// The stand-ins keep what was asked of them for tests and the host to read back: the most recent
// kKeptRecords of each kind, so that a long run does not grow them without end.
inline constexpr std::size_t kKeptRecords = 1000;

template <typename T>
void keepRecord(std::vector<T>& records, T record) {
    if (records.size() >= kKeptRecords) {
        records.erase(records.begin(),
                      records.begin() + static_cast<long>(records.size() - kKeptRecords + 1));
    }
    records.push_back(std::move(record));
}

}  // namespace svc
