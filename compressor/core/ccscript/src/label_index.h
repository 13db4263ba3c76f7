#pragma once

// Labels found by name: those of one file, and the names of all of a
// project's, in a few bytes each.

#include "ccs_outline.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

namespace zumbrel::detail {

// No label (an index into a file's labels).
inline constexpr std::uint32_t kNoIndex = ccs::Label::kNone;

// The labels of one file by name: an open-addressing table of label indices
// (4 bytes a slot, at most three quarters full) that holds the first label
// of each name. A source of hundreds of thousands of labels needs a few
// bytes for each.
class LabelIndex {
public:
    // Indexes `labels`. For each label whose name a later label repeats,
    // `sameName` gets that one; it stays empty when no name repeats.
    void Build(std::string_view source, const std::deque<ccs::Label>& labels,
               std::vector<std::uint32_t>& sameName) {
        sameName.clear();
        if (labels.empty()) {
            return;
        }
        std::size_t capacity = 4;
        while (capacity < labels.size() + labels.size() / 3 + 1) {
            capacity *= 2;
        }
        slots_.assign(capacity, kNoIndex);
        for (std::size_t l = labels.size(); l-- > 0;) {
            std::uint32_t& slot = slots_[SlotOf(source, labels, labels[l].Name(source))];
            if (slot != kNoIndex) {
                if (sameName.empty()) {
                    sameName.assign(labels.size(), kNoIndex);
                }
                sameName[l] = slot;
            }
            slot = static_cast<std::uint32_t>(l);
        }
    }

    // The first label of that name, or kNoIndex.
    std::uint32_t Find(std::string_view source, const std::deque<ccs::Label>& labels,
                       std::string_view name) const {
        return slots_.empty() ? kNoIndex : slots_[SlotOf(source, labels, name)];
    }

private:
    // The slot of that name, or the empty one where it would go.
    std::size_t SlotOf(std::string_view source, const std::deque<ccs::Label>& labels,
                       std::string_view name) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = std::hash<std::string_view>()(name) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == kNoIndex || labels[slots_[i]].Name(source) == name) {
                return i;
            }
        }
    }

    std::vector<std::uint32_t> slots_;
};

// Whether a name may be the name of a label of the project: the sorted 64-bit
// hashes of the names, 8 bytes a name. A name that only shares the hash of a
// label's name (which practically never happens) passes too; every use
// looks the labels up by name behind it, so it finds none.
class LabelNames {
public:
    void Reserve(std::size_t names) { hashes_.reserve(names); }
    void Add(std::string_view name) { hashes_.push_back(std::hash<std::string_view>()(name)); }
    // Makes the names added so far ready for contains().
    void Seal() {
        std::sort(hashes_.begin(), hashes_.end());
        hashes_.erase(std::unique(hashes_.begin(), hashes_.end()), hashes_.end());
        hashes_.shrink_to_fit();
    }
    bool contains(std::string_view name) const {
        return std::binary_search(hashes_.begin(), hashes_.end(),
                                  std::hash<std::string_view>()(name));
    }

private:
    std::vector<std::size_t> hashes_;
};

} // namespace zumbrel::detail
