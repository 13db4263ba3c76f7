#include "conversion.h"

#include "zumbrel/ccscript.h"
#include "zumbrel/engine.h"
#include "zumbrel/expand.h"
#include "zumbrel/game_bytes.h"
#include "zumbrel/optimal.h"

namespace zumbrel::cli {

Conversion Convert(std::string_view text, bool ccs, const Options& options) {
    const auto compress = [&](std::string_view run) {
        return options.optimal ? CompressOptimal(run) : Compress(run);
    };
    Conversion conversion;
    if (ccs) {
        conversion.result = options.expand ? ExpandCcs(text) : CompressCcs(text, compress);
        if (options.stats) {
            conversion.before = DialogueGameBytes(text);
            conversion.after = DialogueGameBytes(conversion.result);
        }
    } else {
        conversion.result = options.expand ? Expand(text) : compress(text);
        if (options.stats) {
            conversion.before = GameByteCount(text);
            conversion.after = GameByteCount(conversion.result);
        }
    }
    return conversion;
}

} // namespace zumbrel::cli
