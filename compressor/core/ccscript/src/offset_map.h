#pragma once

// Values by offset in a source, as a sorted array.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zumbrel::detail {

// A map from offsets in a source to values, as a sorted array: filled by
// emplace(), then sorted by Seal() (an offset given twice keeps its first
// value).
template <typename Value> class OffsetMap {
public:
    using Entry = std::pair<std::uint32_t, Value>;

    void emplace(std::size_t offset, Value value) {
        entries_.push_back({static_cast<std::uint32_t>(offset), value});
    }
    void Seal() {
        std::stable_sort(entries_.begin(), entries_.end(), Less);
        entries_.erase(
            std::unique(entries_.begin(), entries_.end(),
                        [](const Entry& a, const Entry& b) { return a.first == b.first; }),
            entries_.end());
        entries_.shrink_to_fit();
    }
    bool empty() const { return entries_.empty(); }
    // The value at an offset, or nullptr.
    const Value* Find(std::size_t offset) const {
        const auto found = Lower(offset);
        return found != entries_.end() && found->first == offset ? &found->second : nullptr;
    }
    Value* Find(std::size_t offset) {
        const auto found = Lower(offset);
        return found != entries_.end() && found->first == offset ? &found->second : nullptr;
    }
    bool contains(std::size_t offset) const { return Find(offset) != nullptr; }
    // Whether any offset lies in [begin, end).
    bool AnyIn(std::size_t begin, std::size_t end) const {
        const auto found = Lower(begin);
        return found != entries_.end() && found->first < end;
    }
    const Value& at(std::size_t offset) const {
        const Value* value = Find(offset);
        if (value == nullptr) {
            throw std::out_of_range("OffsetMap::at");
        }
        return *value;
    }

private:
    static bool Less(const Entry& a, const Entry& b) { return a.first < b.first; }
    typename std::vector<Entry>::const_iterator Lower(std::size_t offset) const {
        return std::lower_bound(entries_.begin(), entries_.end(),
                                Entry{static_cast<std::uint32_t>(offset), Value()}, Less);
    }
    typename std::vector<Entry>::iterator Lower(std::size_t offset) {
        return std::lower_bound(entries_.begin(), entries_.end(),
                                Entry{static_cast<std::uint32_t>(offset), Value()}, Less);
    }

    std::vector<Entry> entries_;
};

} // namespace zumbrel::detail
