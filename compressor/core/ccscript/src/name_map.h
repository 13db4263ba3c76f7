#pragma once

// Values by name, found with the name's hash worked out once by the caller.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace zumbrel::detail {

// The hash that every table of names here is keyed by: names are short, so
// it reads eight bytes at a time, and a name's last few bytes in one or two
// overlapping reads, mixing each in by a multiplication.
inline std::size_t NameHash(std::string_view name) {
    const auto mix = [](std::uint64_t h, std::uint64_t word) {
        h = (h ^ word) * 0xBF58476D1CE4E5B9ULL;
        return h ^ (h >> 31);
    };
    const char* p = name.data();
    std::size_t n = name.size();
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ n;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        h = mix(h, word);
    }
    if (n >= 4) {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        h = mix(h, (std::uint64_t{first} << 32) | last);
    } else if (n > 0) {
        const auto byte = [&](std::size_t i) {
            return std::uint64_t{static_cast<unsigned char>(p[i])};
        };
        h = mix(h, (byte(0) << 16) | (byte(n / 2) << 8) | byte(n - 1));
    }
    h *= 0x94D049BB133111EBULL;
    return static_cast<std::size_t>(h ^ (h >> 32));
}

// Values by name and a number that qualifies it (such as the module the name
// is looked up in), as an open-addressing table kept at most half full: a
// name is mostly found at its first slot, and adding one allocates nothing
// unless the table grows. The names are views of sources that outlive it.
template <typename Value> class NameMap {
public:
    struct Entry {
        std::string_view name;
        std::uint32_t scope = 0;
        // Of the hash, to pass over other names without reading them.
        std::uint32_t tag = 0;
        // The slot is empty unless this is the table's generation.
        std::uint32_t generation = 0;
        Value value{};
    };

    std::size_t size() const { return used_; }

    // Makes room for that many names in all, so that adding them does not
    // grow the table.
    void Reserve(std::size_t names) {
        std::size_t capacity = slots_.empty() ? 16 : slots_.size();
        while (capacity < 2 * names) {
            capacity *= 2;
        }
        if (capacity > slots_.size()) {
            Rehash(capacity);
        }
    }

    const Value* Find(std::string_view name, std::size_t hash, std::uint32_t scope = 0) const {
        if (slots_.empty()) {
            return nullptr;
        }
        const Entry& entry = slots_[SlotOf(name, Mix(hash, scope), scope)];
        return Empty(entry) ? nullptr : &entry.value;
    }

    // The value of that name, added as Value() if there is none; whether it
    // was added.
    std::pair<Value*, bool> TryEmplace(std::string_view name, std::size_t hash,
                                       std::uint32_t scope = 0) {
        if (2 * (used_ + 1) > slots_.size()) {
            Grow();
        }
        const std::size_t mixed = Mix(hash, scope);
        Entry& entry = slots_[SlotOf(name, mixed, scope)];
        if (!Empty(entry)) {
            return {&entry.value, false};
        }
        entry = Entry{name, scope, TagOf(mixed), generation_, Value{}};
        ++used_;
        return {&entry.value, true};
    }

    // Empties the table, keeping its room: the entries of earlier
    // generations count as empty slots.
    void Clear() {
        if (used_ == 0) {
            return;
        }
        used_ = 0;
        if (++generation_ == 0) {
            std::fill(slots_.begin(), slots_.end(), Entry{});
            generation_ = 1;
        }
    }

    // Calls visit(name, value) for each entry, in no particular order.
    template <typename Visit> void ForEach(const Visit& visit) const {
        for (const Entry& entry : slots_) {
            if (!Empty(entry)) {
                visit(entry.name, entry.value);
            }
        }
    }

private:
    bool Empty(const Entry& entry) const {
        return entry.name.data() == nullptr || entry.generation != generation_;
    }

    // Bits of a hash other than those that choose the slot: its upper half
    // (all of it where a hash has 32 bits).
    static std::uint32_t TagOf(std::size_t mixed) {
        return static_cast<std::uint32_t>(mixed >> (sizeof mixed > 4 ? 32 : 0));
    }

    static std::size_t Mix(std::size_t hash, std::uint32_t scope) {
        return hash ^ (scope * 0x9E3779B97F4A7C15ULL);
    }

    // The slot holding that name, or the empty one where it would go.
    std::size_t SlotOf(std::string_view name, std::size_t mixed, std::uint32_t scope) const {
        const std::size_t mask = slots_.size() - 1;
        const auto tag = TagOf(mixed);
        for (std::size_t i = mixed & mask;; i = (i + 1) & mask) {
            const Entry& entry = slots_[i];
            if (Empty(entry) || (entry.tag == tag && entry.scope == scope && entry.name == name)) {
                return i;
            }
        }
    }

    void Grow() { Rehash(slots_.empty() ? 16 : 2 * slots_.size()); }

    void Rehash(std::size_t capacity) {
        std::vector<Entry> old = std::move(slots_);
        slots_.assign(capacity, Entry{});
        for (Entry& entry : old) {
            if (!Empty(entry)) {
                const std::size_t mask = slots_.size() - 1;
                std::size_t i = Mix(NameHash(entry.name), entry.scope) & mask;
                while (!Empty(slots_[i])) {
                    i = (i + 1) & mask;
                }
                slots_[i] = std::move(entry);
            }
        }
    }

    std::vector<Entry> slots_;
    std::size_t used_ = 0;
    std::uint32_t generation_ = 1;
};

} // namespace zumbrel::detail
