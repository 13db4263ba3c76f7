#include "zumbrel/ccscript.h"

#include "one_file_reading.h"

#include "ccs_outline.h"
#include "zumbrel/dictionary_code.h"

#include "zumbrel/dictionary.h"
#include "zumbrel/expand.h"
#include "zumbrel/game_bytes.h"

#include <algorithm>

namespace zumbrel {

namespace {

// ---------------------------------------------------------------------------
// Inside a dialogue string: text runs and the barriers between them.

enum class PieceKind { Text, Code, Barrier };

struct Piece {
    PieceKind kind;
    std::size_t begin;
    std::size_t end;
};

// Splits the text of one string into pieces. A "[" opens a code up to the
// next "]" (the code may hold "{..}"); a "{" opens an expression up to the
// first "}"; "/" and "|" are pauses.
// Each piece goes to `visit` as it is found, so a string of millions of
// pieces takes no memory for them.
template <typename Visit>
void SplitString(std::string_view source, const DialogueString& string, const Visit& visit) {
    std::size_t p = string.begin;
    std::size_t text = p;
    const auto flushText = [&](std::size_t end) {
        if (end > text) {
            visit(Piece{PieceKind::Text, text, end});
        }
    };
    const auto closeBrace = [&](std::size_t open) {
        const std::size_t close = source.substr(0, string.end).find('}', open + 1);
        if (close == std::string_view::npos) {
            throw CcsError(string.line, "'{' without '}' in a string");
        }
        return close + 1;
    };
    while (p < string.end) {
        const char c = source[p];
        if (c == '[') {
            flushText(p);
            std::size_t q = p + 1;
            while (q < string.end && source[q] != ']') {
                q = source[q] == '{' ? closeBrace(q) : q + 1;
            }
            if (q >= string.end) {
                throw CcsError(string.line, "'[' without ']' in a string");
            }
            visit(Piece{PieceKind::Code, p, q + 1});
            p = text = q + 1;
        } else if (c == '{') {
            flushText(p);
            const std::size_t end = closeBrace(p);
            visit(Piece{PieceKind::Barrier, p, end});
            p = text = end;
        } else if (c == '/' || c == '|') {
            flushText(p);
            visit(Piece{PieceKind::Barrier, p, p + 1});
            p = text = p + 1;
        } else {
            ++p;
        }
    }
    flushText(string.end);
}

// The dialogue strings of the source, in order, before their codes are
// checked; with `arguments`, also the strings given whole to a command in a
// label's text, which the project reader compresses where the command
// prints them.
std::vector<DialogueString> DialogueStrings(std::string_view source, bool arguments = false) {
    std::vector<DialogueString> strings;
    for (const ccs::OutlineString& string : ccs::ReadOutline(source).strings) {
        if (arguments || !string.argument) {
            strings.push_back({string.string.begin, string.string.end, string.string.line});
        }
    }
    return strings;
}

// Rebuilds the source with each piece of each dialogue string passed through
// `rewrite`, which returns the piece's new text.
std::string RewriteDialogue(std::string_view source,
                            const std::function<std::string(std::string_view, PieceKind)>& rewrite,
                            bool arguments = false) {
    std::string out;
    out.reserve(source.size());
    std::size_t copied = 0;
    // Splitting a string checks its codes, so a source that FindDialogue()
    // refuses is refused here too, with the same error.
    for (const DialogueString& string : DialogueStrings(source, arguments)) {
        SplitString(source, string, [&](const Piece& piece) {
            out.append(source.substr(copied, piece.begin - copied));
            out.append(rewrite(source.substr(piece.begin, piece.end - piece.begin), piece.kind));
            copied = piece.end;
        });
    }
    out.append(source.substr(copied));
    return out;
}

} // namespace

std::vector<DialogueString> FindDialogue(std::string_view source) {
    const std::vector<DialogueString> strings = DialogueStrings(source);
    // Every "[" and "{" must be closed inside its string.
    for (const DialogueString& string : strings) {
        SplitString(source, string, [](const Piece&) {});
    }
    return strings;
}

std::string RewriteDialogueText(std::string_view source,
                                const std::function<std::string(std::string_view)>& rewrite) {
    return RewriteDialogue(source, [&](std::string_view piece, PieceKind kind) {
        return kind == PieceKind::Text ? rewrite(piece) : std::string(piece);
    });
}

std::string ExpandCcs(std::string_view source) {
    return RewriteDialogue(
        source,
        [&](std::string_view piece, PieceKind kind) {
            if (kind == PieceKind::Code) {
                // Any spelling the compiler reads as a dictionary code: either
                // case, any spaces between the pairs or none.
                std::size_t length = 0;
                const DictionaryEntry* entry = DictionaryCodeAt(piece, &length);
                if (entry != nullptr && length == piece.size()) {
                    return std::string(entry->phrase);
                }
            }
            return std::string(piece);
        },
        true);
}

std::string ExpandCcs(std::string_view source, const PhraseDictionary& dictionary) {
    return RewriteDialogue(
        source,
        [&](std::string_view piece, PieceKind kind) {
            // Expand() turns a group of exactly two bytes that spells one of the
            // dictionary's codes into its phrase, and leaves any other alone.
            return kind == PieceKind::Code ? Expand(piece, dictionary) : std::string(piece);
        },
        true);
}

} // namespace zumbrel
