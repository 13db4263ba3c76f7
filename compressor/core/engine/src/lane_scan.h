#pragma once

// The scan that both compressors walk their automaton with. The automaton is
// at its root right behind a break byte, so a window or block is cut behind
// one near each quarter into four lanes, which are walked side by side from
// the root: the lookup chains of the lanes are independent, so the
// processor works on all of them at once.

#include "automaton.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace zumbrel {

constexpr std::size_t kLanes = 4;

// One lane: bytes[begin, end) of the window or block.
struct LaneBounds {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Cuts bytes[0, size) into lanes behind a break byte near each quarter.
// Where no break is near, a lane stays empty.
template <typename IsBreak>
std::array<LaneBounds, kLanes> CutLanes(const unsigned char* bytes, std::size_t size,
                                        IsBreak isBreak) {
    std::array<LaneBounds, kLanes> lanes;
    std::size_t from = 0;
    for (std::size_t l = 0; l < kLanes; ++l) {
        std::size_t cut = size;
        if (l + 1 < kLanes) {
            const std::size_t aim = size * (l + 1) / kLanes;
            const std::size_t lowest = std::max(from, aim - size / (2 * kLanes));
            cut = aim;
            while (cut > lowest && !isBreak(bytes[cut - 1])) {
                --cut;
            }
            if (cut <= lowest) {
                cut = from;
            }
        }
        lanes[l] = {from, cut};
        from = cut;
    }
    return lanes;
}

// Walks the automaton, whose rows hold 1 << kRowBits classes, over every
// lane, the lanes interleaved byte by byte
// for as long as all of them last, then the rest of each on its own. After
// each byte, recorders[l].Record(state, i, shared) is told the state and the
// byte's position in its lane; `shared` holds what all recorders read. The recorders are copied
// into locals for the walk (so that what they hold stays in registers) and back afterwards.
template <unsigned kRowBits, typename Recorder>
[[gnu::always_inline]] inline void
ScanLanes(const std::uint16_t* next, const std::uint8_t* byteClass, const unsigned char* bytes,
          const std::array<LaneBounds, kLanes>& lanes, std::array<Recorder, kLanes>& recorders,
          const typename Recorder::Shared& given) {
    // A copy of its own, which the recorders' writes cannot be taken to
    // change.
    const typename Recorder::Shared shared = given;
    std::size_t together = lanes[0].end - lanes[0].begin;
    for (const LaneBounds& lane : lanes) {
        together = std::min(together, lane.end - lane.begin);
    }
    static_assert(kLanes == 4);
    const unsigned char* in0 = bytes + lanes[0].begin;
    const unsigned char* in1 = bytes + lanes[1].begin;
    const unsigned char* in2 = bytes + lanes[2].begin;
    const unsigned char* in3 = bytes + lanes[3].begin;
    Recorder r0 = recorders[0];
    Recorder r1 = recorders[1];
    Recorder r2 = recorders[2];
    Recorder r3 = recorders[3];
    std::uint32_t s0 = 0;
    std::uint32_t s1 = 0;
    std::uint32_t s2 = 0;
    std::uint32_t s3 = 0;
    for (std::uint32_t i = 0; i < together; ++i) {
        s0 = next[(s0 << kRowBits) | byteClass[in0[i]]];
        r0.Record(s0, i, shared);
        s1 = next[(s1 << kRowBits) | byteClass[in1[i]]];
        r1.Record(s1, i, shared);
        s2 = next[(s2 << kRowBits) | byteClass[in2[i]]];
        r2.Record(s2, i, shared);
        s3 = next[(s3 << kRowBits) | byteClass[in3[i]]];
        r3.Record(s3, i, shared);
    }
    recorders = {r0, r1, r2, r3};
    const std::array<std::uint32_t, kLanes> states{s0, s1, s2, s3};
    for (std::size_t l = 0; l < kLanes; ++l) {
        Recorder recorder = recorders[l];
        std::uint32_t state = states[l];
        const unsigned char* in = bytes + lanes[l].begin;
        const auto length = static_cast<std::uint32_t>(lanes[l].end - lanes[l].begin);
        for (auto i = static_cast<std::uint32_t>(together); i < length; ++i) {
            state = next[(state << kRowBits) | byteClass[in[i]]];
            recorder.Record(state, i, shared);
        }
        recorders[l] = recorder;
    }
}

} // namespace zumbrel
