#pragma once

// Where a phrase of a dictionary given at run time may not end: a phrase is
// made of whole tokens, so it never ends inside a bracketed group of the
// text (and, since a phrase holds no "]" outside its own groups, never
// starts inside one either).

#include "zumbrel/bracketed_group.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zumbrel {

// One flag per byte of the text: 1 for every byte of a bracketed group but
// its closing "]". Written into `inside`, whose memory is used again: on
// this machine fresh memory costs more than the work done on it.
inline void MarkGroupInteriors(std::string_view text, std::vector<std::uint8_t>& inside) {
    inside.assign(text.size(), 0);
    for (std::size_t at = text.find('['); at != std::string_view::npos;
         at = text.find('[', at + 1)) {
        if (const std::size_t length = BracketedGroupAt(text.substr(at))) {
            std::fill_n(inside.begin() + static_cast<std::ptrdiff_t>(at), length - 1,
                        std::uint8_t{1});
            at += length - 1;
        }
    }
}

} // namespace zumbrel
