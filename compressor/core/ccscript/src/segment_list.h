#pragma once

// The segments of printed text found in a file, held packed while a project
// is read.

#include "zumbrel/project.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zumbrel::detail {

// The segments found in a file, in the order of the source, each packed
// into a few bytes: how far it begins from the end of the one before, its
// length with its kind, how many lines it stands below the one before. A file
// of millions of segments holds them so while the ones that are compressed
// are copied out. The last one stays unpacked, so that text touching it can
// still join it.
class SegmentList {
public:
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    DialogueSegment& back() { return last_; }
    void push_back(const DialogueSegment& segment) {
        if (count_ > 0) {
            Pack(last_);
        }
        last_ = segment;
        ++count_;
    }
    // Packs the last one too; nothing may be added after.
    void Finish() {
        if (count_ > 0) {
            Pack(last_);
        }
        bytes_.shrink_to_fit();
    }
    void Clear() {
        std::vector<std::uint8_t>().swap(bytes_);
        count_ = 0;
    }

    // Reads the segments after Finish(), one after the other.
    class Reader {
    public:
        explicit Reader(const SegmentList& list) : bytes_(list.bytes_) {}
        DialogueSegment Next() {
            const std::uint64_t gap = Unzigzag(Number());
            const std::uint64_t size = Number();
            const std::uint64_t lines = Unzigzag(Number());
            DialogueSegment segment{};
            segment.begin = static_cast<std::uint32_t>(end_ + gap);
            segment.end = static_cast<std::uint32_t>(segment.begin + (size >> 2));
            segment.line = static_cast<std::uint32_t>(line_ + lines);
            segment.kind = static_cast<SegmentKind>(size & 3);
            end_ = segment.end;
            line_ = segment.line;
            return segment;
        }

    private:
        std::uint64_t Number() {
            std::uint64_t value = 0;
            for (int shift = 0;; shift += 7) {
                const std::uint8_t byte = bytes_[at_++];
                value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
                if (byte < 0x80) {
                    return value;
                }
            }
        }
        static std::uint64_t Unzigzag(std::uint64_t value) {
            return (value >> 1) ^ (~(value & 1) + 1);
        }

        const std::vector<std::uint8_t>& bytes_;
        std::size_t at_ = 0;
        std::uint64_t end_ = 0;
        std::uint64_t line_ = 0;
    };

private:
    void Pack(const DialogueSegment& segment) {
        Number(Zigzag(static_cast<std::int64_t>(segment.begin) - static_cast<std::int64_t>(end_)));
        Number(static_cast<std::uint64_t>(segment.end - segment.begin) << 2 |
               static_cast<std::uint64_t>(segment.kind));
        Number(Zigzag(static_cast<std::int64_t>(segment.line) - static_cast<std::int64_t>(line_)));
        end_ = segment.end;
        line_ = segment.line;
    }
    void Number(std::uint64_t value) {
        while (value >= 0x80) {
            bytes_.push_back(static_cast<std::uint8_t>(value | 0x80));
            value >>= 7;
        }
        bytes_.push_back(static_cast<std::uint8_t>(value));
    }
    static std::uint64_t Zigzag(std::int64_t value) {
        return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
    }

    std::vector<std::uint8_t> bytes_;
    std::size_t count_ = 0;
    DialogueSegment last_{};
    std::uint32_t end_ = 0;
    std::uint32_t line_ = 0;
};

} // namespace zumbrel::detail
