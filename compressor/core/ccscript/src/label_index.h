#pragma once

// Labels found by name: those of one file, and the names of all of a
// project's, in a few bytes each.

#include "ccs_outline.h"
#include "name_map.h"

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
// bytes for each. Below 16 million labels, the top byte of a slot holds
// bits of the name's hash, so that a probe passes over most other names
// without reading them.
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
        tagged_ = labels.size() < kIndexBits;
        for (std::size_t l = labels.size(); l-- > 0;) {
            const std::string_view name = labels[l].Name(source);
            const std::size_t hash = NameHash(name);
            std::uint32_t& slot = slots_[SlotOf(source, labels, name, hash)];
            if (slot != kNoIndex) {
                if (sameName.empty()) {
                    sameName.assign(labels.size(), kNoIndex);
                }
                sameName[l] = IndexIn(slot);
            }
            slot = static_cast<std::uint32_t>(l) | TagOf(hash);
        }
    }

    // The first label of that name, or kNoIndex; `hash` is NameHash(name).
    std::uint32_t Find(std::string_view source, const std::deque<ccs::Label>& labels,
                       std::string_view name, std::size_t hash) const {
        if (slots_.empty()) {
            return kNoIndex;
        }
        const std::uint32_t slot = slots_[SlotOf(source, labels, name, hash)];
        return slot == kNoIndex ? kNoIndex : IndexIn(slot);
    }
    std::uint32_t Find(std::string_view source, const std::deque<ccs::Label>& labels,
                       std::string_view name) const {
        return Find(source, labels, name, NameHash(name));
    }

private:
    static constexpr std::uint32_t kIndexBits = 0x00FFFFFF;

    std::uint32_t TagOf(std::size_t hash) const {
        // The hash's top byte (its low bits choose the slot).
        return tagged_ ? static_cast<std::uint32_t>(hash >> (8 * sizeof hash - 8)) << 24 : 0;
    }
    std::uint32_t IndexIn(std::uint32_t slot) const { return tagged_ ? slot & kIndexBits : slot; }

    // The slot of that name, or the empty one where it would go.
    std::size_t SlotOf(std::string_view source, const std::deque<ccs::Label>& labels,
                       std::string_view name, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        const std::uint32_t tag = TagOf(hash);
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const std::uint32_t slot = slots_[i];
            if (slot == kNoIndex) {
                return i;
            }
            if ((!tagged_ || (slot & ~kIndexBits) == tag) &&
                labels[IndexIn(slot)].Name(source) == name) {
                return i;
            }
        }
    }

    std::vector<std::uint32_t> slots_;
    bool tagged_ = false;
};

// Whether a name may be the name of a label of the project: the sorted 64-bit
// hashes of the names, 8 bytes a name. A name that only shares the hash of a
// label's name (which practically never happens) passes too; every use
// looks the labels up by name behind it, so it finds none.
class LabelNames {
public:
    void Reserve(std::size_t names) { hashes_.reserve(names); }
    void Add(std::string_view name) { hashes_.push_back(NameHash(name)); }
    // Makes the names added so far ready for contains().
    void Seal() {
        std::sort(hashes_.begin(), hashes_.end());
        hashes_.erase(std::unique(hashes_.begin(), hashes_.end()), hashes_.end());
        hashes_.shrink_to_fit();
        // A bit a name, at least eight bits for each: most other words are
        // told apart there, without the search.
        std::size_t bits = 64;
        while (bits < 8 * hashes_.size()) {
            bits *= 2;
        }
        filter_.assign(bits / 64, 0);
        for (const std::size_t hash : hashes_) {
            const std::size_t bit = FilterBit(hash);
            filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
        }
    }
    bool contains(std::string_view name) const { return contains(NameHash(name)); }
    // Of a name with that NameHash().
    bool contains(std::size_t hash) const {
        if (filter_.empty()) {
            return false;
        }
        const std::size_t bit = FilterBit(hash);
        return (filter_[bit / 64] >> (bit % 64) & 1) != 0 &&
               std::binary_search(hashes_.begin(), hashes_.end(), hash);
    }

private:
    // Bits other than those the sorted order and the tables use.
    std::size_t FilterBit(std::size_t hash) const {
        return (hash >> 20) & (64 * filter_.size() - 1);
    }

    std::vector<std::size_t> hashes_;
    std::vector<std::uint64_t> filter_;
};

} // namespace zumbrel::detail
