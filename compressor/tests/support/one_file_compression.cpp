/*
 * Compresses one CCScript file by passing the source and the caller's compressor straight to
 * RewriteDialogueText.
 */
#include "one_file_compression.h"

namespace zumbrel {

std::string CompressCcs(std::string_view source,
                        const std::function<std::string(std::string_view)>& compress) {
    return RewriteDialogueText(source, compress);
}

} // namespace zumbrel
