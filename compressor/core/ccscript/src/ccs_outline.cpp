#include "ccs_outline.h"

#include "name_map.h"

#include <utf8.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace zumbrel::ccs {

std::string_view ModuleName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
    }
    return path.substr(0, path.find('.'));
}

std::size_t LineAt(std::string_view source, std::size_t offset) {
    return 1 + static_cast<std::size_t>(
                   std::count(source.begin(), source.begin() + static_cast<long>(offset), '\n'));
}

Word WordOf(std::string_view word) {
    // By length: most words are looked at once.
    switch (word.size()) {
    case 2:
        return Is(word, "if") ? Word::If : Is(word, "or") ? Word::Or : Word::None;
    case 3:
        return Is(word, "and")   ? Word::And
               : Is(word, "not") ? Word::Not
               : Is(word, "ROM") ? Word::Rom
                                 : Word::None;
    case 4:
        return Is(word, "else")   ? Word::Else
               : Is(word, "menu") ? Word::Menu
               : Is(word, "flag") ? Word::Flag
               : Is(word, "byte") ? Word::Byte
               : Is(word, "long") ? Word::Long
                                  : Word::None;
    case 5:
        return Is(word, "short") ? Word::Short : Is(word, "count") ? Word::Count : Word::None;
    case 6:
        return Is(word, "define")   ? Word::Define
               : Is(word, "ROMTBL") ? Word::RomTbl
               : Is(word, "import") ? Word::Import
                                    : Word::None;
    case 7:
        return Is(word, "default")   ? Word::Default
               : Is(word, "command") ? Word::Command
                                     : Word::None;
    case 8:
        return Is(word, "setcount") ? Word::SetCount : Word::None;
    case 9:
        return Is(word, "insertbin") ? Word::InsertBin : Word::None;
    default:
        return Word::None;
    }
}

namespace {

void CheckUtf8(std::string_view source) {
    // Scripts are mostly ASCII: only what follows the first other byte is
    // checked character by character; up to it, eight bytes at a time.
    std::size_t ascii = 0;
    for (std::uint64_t eight = 0; ascii + 8 <= source.size(); ascii += 8) {
        std::memcpy(&eight, source.data() + ascii, 8);
        if ((eight & 0x8080808080808080ULL) != 0) {
            break;
        }
    }
    while (ascii < source.size() && static_cast<unsigned char>(source[ascii]) < 0x80) {
        ++ascii;
    }
    const auto bad = utf8::find_invalid(source.begin() + static_cast<long>(ascii), source.end());
    if (bad != source.end()) {
        throw CcsError(LineAt(source, static_cast<std::size_t>(bad - source.begin())),
                       "invalid UTF-8");
    }
}

constexpr auto kPunctChars = [] {
    std::array<bool, 256> punct{};
    for (const char c : std::string_view("(){}[]:,.=")) {
        punct[static_cast<unsigned char>(c)] = true;
    }
    return punct;
}();

// Per byte: 1 for the blanks between tokens, 2 for a line break.
constexpr auto kBlank = [] {
    std::array<std::uint8_t, 256> blank{};
    blank[' '] = 1;
    blank['\t'] = 1;
    blank['\r'] = 1;
    blank['\n'] = 2;
    return blank;
}();

bool IsPunctChar(char c) {
    return kPunctChars[static_cast<unsigned char>(c)];
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

} // namespace

Lexer::Lexer(std::string_view source) : source_(source) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (source_.starts_with(kBom)) {
        p_ = kBom.size();
    }
}

Token Lexer::Next() {
    const std::string_view source = source_;
    const std::size_t n = source.size();
    std::size_t& p = p_;
    while (p < n) {
        const char c = source[p];
        if (const std::uint8_t blank = kBlank[static_cast<unsigned char>(c)]; blank != 0) {
            line_ += blank - 1u;
            ++p;
            continue;
        }
        if (c == '/' && p + 1 < n && source[p + 1] == '/') {
            const std::size_t end = std::min(source.find('\n', p), n);
            const std::string_view said = Trimmed(source.substr(p + 2, end - p - 2));
            if (said == "zumbrel: raw" || said == "zumbrel: text") {
                pending_ = said == "zumbrel: raw" ? Override::Raw : Override::Text;
                pendingLine_ = line_;
            }
            p = end;
            continue;
        }
        if (c == '/' && p + 1 < n && source[p + 1] == '*') {
            const std::size_t close = source.find("*/", p + 2);
            if (close == std::string_view::npos) {
                throw CcsError(line_, "unterminated comment");
            }
            line_ += static_cast<std::size_t>(std::count(source.begin() + static_cast<long>(p),
                                                         source.begin() + static_cast<long>(close),
                                                         '\n'));
            p = close + 2;
            continue;
        }
        Token token;
        token.line = line_;
        if (pending_ != Override::None && pendingLine_ + 1 == line_) {
            token.override = pending_;
        }
        pending_ = Override::None;
        const std::size_t start = p;
        if (c == '"' || ((c == '!' || c == '~') && p + 1 < n && source[p + 1] == '"')) {
            token.kind = Kind::String;
            token.plain = c == '"';
            p = c == '"' ? p + 1 : p + 2;
            // The next quote and line break, found again only when passed
            // (p is past the opening quote, so 0 always is), so a string of
            // many backslashes, or a line of many strings, is read in one pass.
            std::size_t quote = 0;
            std::size_t& lineEnd = nextLineEnd_;
            const auto nextOf = [&](char wanted, std::size_t& at) {
                if (at < p) {
                    at = std::min(source.find(wanted, p), n);
                }
            };
            while (true) {
                nextOf('"', quote);
                nextOf('\n', lineEnd);
                const std::size_t stop = std::min(quote, lineEnd);
                const auto* backslash =
                    static_cast<const char*>(std::memchr(source.data() + p, '\\', stop - p));
                p = backslash != nullptr ? static_cast<std::size_t>(backslash - source.data())
                                         : stop;
                if (p >= n) {
                    throw CcsError(token.line, "unterminated string");
                }
                const char s = source[p];
                if (s == '"') {
                    break;
                }
                if (s == '\n') {
                    throw CcsError(line_, "line break inside a string");
                }
                if (s == '\\') {
                    // Such a string is never rewritten.
                    token.plain = false;
                    if (p + 1 >= n) {
                        throw CcsError(token.line, "unterminated string");
                    }
                    const char escaped = source[p + 1];
                    if (escaped == '"' || escaped == '\\') {
                        // The compiler takes the character behind the escape
                        // into the string as well, whatever it is; behind a
                        // line break or at the end it would read on where we
                        // cannot follow it.
                        if (p + 2 >= n) {
                            throw CcsError(token.line, "unterminated string");
                        }
                        if (source[p + 2] == '\n' || source[p + 2] == '\r') {
                            throw CcsError(line_, "a string whose end the compiler reads "
                                                  "differently: \\" +
                                                      std::string(1, escaped) +
                                                      " at the end of a line");
                        }
                        p += 3;
                        continue;
                    }
                    // Any other backslash is dropped with the character
                    // behind it; a line break so dropped continues the string.
                    // A Windows line end (CR LF) is dropped whole, as the
                    // compiler reads the file with its line ends made LF.
                    if (escaped == '\r' && p + 2 < n && source[p + 2] == '\n') {
                        ++line_;
                        p += 3;
                        continue;
                    }
                    if (escaped == '\n') {
                        ++line_;
                    }
                    p += 2;
                    continue;
                }
                ++p;
            }
            ++p;
        } else if (IsIdentifierStart(c)) {
            token.kind = Kind::Identifier;
            while (p < n && IsIdentifierChar(source[p])) {
                ++p;
            }
            token.word = WordOf(source.substr(start, p - start));
        } else if ((c >= '0' && c <= '9') ||
                   (c == '-' && p + 1 < n && source[p + 1] >= '0' && source[p + 1] <= '9')) {
            token.kind = Kind::Number;
            ++p;
            while (p < n && IsIdentifierChar(source[p])) {
                ++p;
            }
        } else if (IsPunctChar(c)) {
            token.kind = Kind::Punct;
            ++p;
        } else {
            token.kind = Kind::Other;
            ++p;
        }
        token.text = source.substr(start, p - start);
        return token;
    }
    Token end;
    end.line = line_;
    return end;
}

namespace {

bool IsPunct(const Token& token, char c) {
    return token.kind == Kind::Punct && token.text[0] == c;
}

// Keeps the references that can decide anything: a name reached by the
// interpreter never makes a label raw, and of the same name reached the same
// way only the first counts. So a source of millions of names needs memory
// for its different names only.
class ReferenceList {
public:
    ReferenceList(std::string_view source, std::deque<Reference>& references)
        : source_(source), references_(references) {}

    // `module` and `name` lie in the source.
    void Add(std::string_view module, std::string_view name, std::size_t line, Reach reach) {
        if (reach == Reach::Interpreter) {
            return;
        }
        if (2 * (references_.size() + 1) > slots_.size()) {
            Grow();
        }
        std::uint32_t& slot = slots_[SlotOf(module, name)];
        if (slot != kEmpty) {
            return;
        }
        slot = static_cast<std::uint32_t>(references_.size());
        references_.push_back({Offset(module), static_cast<std::uint32_t>(module.size()),
                               Offset(name), static_cast<std::uint32_t>(name.size()),
                               static_cast<std::uint32_t>(line), reach});
    }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    std::uint32_t Offset(std::string_view piece) const {
        return piece.empty() ? 0 : static_cast<std::uint32_t>(piece.data() - source_.data());
    }

    static std::size_t Hash(std::string_view module, std::string_view name) {
        return zumbrel::detail::NameHash(name) ^ (zumbrel::detail::NameHash(module) * 31);
    }

    // The slot of that name, or the empty one where it would go.
    std::size_t SlotOf(std::string_view module, std::string_view name) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Hash(module, name) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == kEmpty) {
                return i;
            }
            const Reference& known = references_[slots_[i]];
            if (known.Name(source_) == name && known.Module(source_) == module) {
                return i;
            }
        }
    }

    void Grow() {
        slots_.assign(std::max<std::size_t>(16, 2 * slots_.size()), kEmpty);
        for (std::size_t r = 0; r < references_.size(); ++r) {
            const Reference& known = references_[r];
            slots_[SlotOf(known.Module(source_), known.Name(source_))] =
                static_cast<std::uint32_t>(r);
        }
    }

    std::string_view source_;
    std::deque<Reference>& references_;
    // Indices into references_, by (module, name): 4 bytes a slot, at most
    // half of them taken.
    std::vector<std::uint32_t> slots_;
};

// Finds every name of a label among the tokens as they pass and tells how it
// reaches the label: from the call it is an argument of, or its place as a
// menu's result. A name given whole to a command other than goto and call
// lands where that command puts it: the outermost call around it is kept
// for reading once all commands are known.
class ReferenceScanner {
public:
    ReferenceScanner(std::string_view source, ReferenceList& references,
                     std::deque<Evaluation>& evaluations)
        : source_(source), references_(references), evaluations_(evaluations) {}

    // Names that stand for something else here (a command's parameters).
    void Shadow(const std::vector<std::string_view>* names) { shadow_ = names; }
    // Within a write into the ROM, read later as a whole: no name is taken.
    void Mute(bool muted) { muted_ = muted; }
    // Whether no call, bracket or brace is open.
    bool AtTop() const { return frames_.empty() && lost_ == 0; }

    // A call in a label's text, [begin, end) in the source, to be read as a
    // whole.
    void Record(std::size_t begin, std::size_t end, std::size_t line) {
        evaluations_.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end),
                                static_cast<std::uint32_t>(line), Evaluation::kNone});
        evaluations_.back().sameAs = FirstOfText(evaluations_.size() - 1);
    }

    // A token passed over that leaves the calls open as they were and names
    // nothing: only remembered as one of the latest.
    void Seen(const Token& token) {
        latest_ = (latest_ + 1) % previous_.size();
        previous_[latest_] = token;
    }
    static constexpr std::size_t kRemembered = 4;

    // `token` is taken now, `next` follows it.
    void Take(const Token& token, const Token& next) {
        if (token.kind == Kind::Punct) {
            switch (token.text[0]) {
            case '(':
                if (Previous(0).kind == Kind::Identifier) {
                    const bool qualified =
                        IsPunct(Previous(1), '.') && Previous(2).kind == Kind::Identifier;
                    const Token& first = qualified ? Previous(2) : Previous(0);
                    Push(Previous(0).text, Offset(first), first.line);
                } else {
                    Push({}, 0, 0);
                }
                break;
            case '[':
            case '{':
                Push({}, 0, 0);
                break;
            case ')':
            case ']':
            case '}':
                if (lost_ > 0) {
                    --lost_;
                } else if (!frames_.empty()) {
                    const Frame& frame = frames_.back();
                    if (frame.evaluate) {
                        Record(frame, Offset(token) + 1);
                    }
                    frames_.pop_back();
                }
                break;
            case ',':
                if (!frames_.empty()) {
                    ++frames_.back().argument;
                }
                break;
            default:
                break;
            }
        } else if (token.kind == Kind::Identifier && token.word == Word::None &&
                   !IsPunct(next, '(') && !IsPunct(next, '.') && !IsPunct(next, ':')) {
            Name(token, next);
        } else if (token.kind == Kind::String && !muted_ && lost_ == 0 && !frames_.empty() &&
                   !frames_.back().function.empty() &&
                   (IsPunct(Previous(0), '(') || IsPunct(Previous(0), ',')) &&
                   (IsPunct(next, ')') || IsPunct(next, ','))) {
            // A string the command may print: the call is read whole.
            Outermost().evaluate = true;
        }
        latest_ = (latest_ + 1) % previous_.size();
        previous_[latest_] = token;
    }

private:
    struct Frame {
        std::string_view function;
        std::size_t argument = 0;
        // Where the call starts (its module's name or its own).
        std::size_t begin = 0;
        std::size_t line = 0;
        bool evaluate = false;
    };
    // Deeper nesting than this is not followed: its names count as raw.
    static constexpr std::size_t kMaxFrames = 4096;

    std::size_t Offset(const Token& token) const {
        return static_cast<std::size_t>(token.text.data() - source_.data());
    }

    // The token taken `back` tokens before the latest.
    const Token& Previous(std::size_t back) const {
        return previous_[(latest_ + previous_.size() - back) % previous_.size()];
    }

    void Push(std::string_view function, std::size_t begin, std::size_t line) {
        if (frames_.size() < kMaxFrames && lost_ == 0) {
            frames_.push_back({function, 0, begin, line, false});
        } else {
            ++lost_;
        }
    }

    Frame& Outermost() {
        std::size_t outer = frames_.size() - 1;
        while (outer > 0 && !frames_[outer - 1].function.empty()) {
            --outer;
        }
        return frames_[outer];
    }

    void Record(const Frame& frame, std::size_t end) { Record(frame.begin, end, frame.line); }

    // The evaluation before that has the same text as evaluation e, or
    // kNone (then e is the first of its text). An open-addressing table of
    // evaluation indices, 4 bytes a slot, at most half full.
    std::uint32_t FirstOfText(std::size_t e) {
        const auto textOf = [&](std::size_t i) {
            return source_.substr(evaluations_[i].begin,
                                  evaluations_[i].end - evaluations_[i].begin);
        };
        if (2 * (e + 1) > recorded_.size()) {
            std::vector<std::uint32_t> old = std::move(recorded_);
            recorded_.assign(std::max<std::size_t>(64, 2 * old.size()), Evaluation::kNone);
            for (const std::uint32_t i : old) {
                if (i != Evaluation::kNone) {
                    recorded_[FreeSlot(zumbrel::detail::NameHash(textOf(i)))] = i;
                }
            }
        }
        const std::string_view text = textOf(e);
        const std::size_t mask = recorded_.size() - 1;
        for (std::size_t s = zumbrel::detail::NameHash(text) & mask;; s = (s + 1) & mask) {
            if (recorded_[s] == Evaluation::kNone) {
                recorded_[s] = static_cast<std::uint32_t>(e);
                return Evaluation::kNone;
            }
            if (textOf(recorded_[s]) == text) {
                return recorded_[s];
            }
        }
    }

    std::size_t FreeSlot(std::size_t hash) const {
        const std::size_t mask = recorded_.size() - 1;
        std::size_t s = hash & mask;
        while (recorded_[s] != Evaluation::kNone) {
            s = (s + 1) & mask;
        }
        return s;
    }

    void Name(const Token& token, const Token& next) {
        if (shadow_ != nullptr &&
            std::find(shadow_->begin(), shadow_->end(), token.text) != shadow_->end()) {
            return;
        }
        if (muted_) {
            return;
        }
        std::string_view module;
        Reach reach = Reach::Raw;
        std::size_t before = 0;
        if (IsPunct(Previous(0), '.') && Previous(1).kind == Kind::Identifier) {
            module = Previous(1).text;
            before = 2;
        }
        const Token& ahead = Previous(before);
        const bool wholeArgument = (IsPunct(ahead, '(') || IsPunct(ahead, ',')) &&
                                   (IsPunct(next, ')') || IsPunct(next, ','));
        if (wholeArgument && lost_ == 0 && !frames_.empty() && !frames_.back().function.empty()) {
            const Frame& frame = frames_.back();
            if ((Is(frame.function, "goto") || Is(frame.function, "call")) && frame.argument == 0) {
                reach = Reach::Interpreter;
            } else {
                // The outermost of the calls around it is read as a whole.
                Outermost().evaluate = true;
                return;
            }
        } else if (IsPunct(ahead, ':') && Previous(before + 1).kind != Kind::Identifier) {
            // A menu's result (behind an option, not behind a label's name).
            reach = Reach::Interpreter;
        }
        references_.Add(module, token.text, token.line, reach);
    }

    std::string_view source_;
    ReferenceList& references_;
    std::deque<Evaluation>& evaluations_;
    // By their texts, the evaluations first of their text.
    std::vector<std::uint32_t> recorded_;
    const std::vector<std::string_view>* shadow_ = nullptr;
    bool muted_ = false;
    std::vector<Frame> frames_;
    std::size_t lost_ = 0;
    // The tokens taken last, the latest at `latest_`, earlier ones before it.
    std::array<Token, kRemembered> previous_{};
    std::size_t latest_ = 0;
};

// Which strings are dialogue: a small reader that follows the statements and
// expressions of the language far enough to know where each string stands.
// It never rejects a file; a token it does not expect makes it mark nothing
// until the next label.
class Reader {
public:
    explicit Reader(std::string_view source)
        : source_(source), references_(source, outline_.references), lexer_(source),
          scanner_(source, references_, outline_.evaluations) {
        current_ = lexer_.Next();
        next_ = lexer_.Next();
    }

    Outline Read() {
        while (!At(Kind::End)) {
            if (PlainLines()) {
                continue;
            }
            const Token first = current_;
            const std::size_t labels = outline_.labels.size();
            const std::size_t strings = outline_.strings.size();
            const std::size_t taken = taken_;
            Statement(true);
            if (outline_.labels.size() != labels || outline_.labels.empty()) {
                continue;
            }
            Finished(first, strings, taken);
        }
        return std::move(outline_);
    }

private:
    static constexpr int kMaxDepth = 200;
    // The most tokens a line is read of in one go.
    static constexpr std::size_t kMaxLineTokens = 256;

    // What a statement of a label's text, begun at `first`, tells of the
    // label's end: `strings` and `taken` are the strings and tokens before it.
    void Finished(const Token& first, std::size_t strings, std::size_t taken) {
        Label& label = outline_.labels.back();
        label.lastString =
            outline_.strings.size() == strings + 1 && taken_ == taken + 1 ? strings : Label::kNone;
        label.endsWithStatement =
            first.kind == Kind::Identifier &&
            (Is(first.text, "goto") || Is(first.text, "end") || Is(first.text, "eob"));
        // A command of the project's own: whether its bytes end the text
        // is known once the commands are.
        const bool call = first.kind == Kind::Identifier && first.word == Word::None &&
                          !label.endsWithStatement && !confused_;
        label.lastCallBegin = call ? Offset(first) : Label::kNone;
        label.lastCallEnd = call ? lastEnd_ : 0;
    }

    // Lines of a label's text, from the current token on, that hold only
    // statements of the plainest forms: a plain string, a bare word, or a
    // call whose arguments are each a number, a name, "module.name" or a
    // plain string. Dialogue files are mostly such lines; read here in one
    // go, they give what reading them token by token gives. False when the
    // current token's line is not one of them.
    bool PlainLines() {
        const std::size_t begin = Offset(current_);
        if (begin < plainLinesAfter_ || !inLabel_ || confused_ || !scanner_.AtTop() ||
            !((current_.kind == Kind::String && current_.plain) ||
              (current_.kind == Kind::Identifier && current_.word == Word::None))) {
            return false;
        }
        plainLinesStatements_ = 0;
        std::vector<Token>* tokens = &lineTokens_[0];
        std::vector<Token>* following = &lineTokens_[1];
        tokens->clear();
        tokens->push_back(current_);
        std::size_t line = current_.line;
        std::size_t lineEnd = LexPlainLine(begin + current_.text.size(), line, *tokens);
        bool read = false;
        // Where the line before ends, once one is read.
        std::size_t before = 0;
        std::size_t lineBefore = 0;
        while (true) {
            if (lineEnd == std::string_view::npos) {
                break;
            }
            // The next line, when it is read this way too, gives the token
            // after this one; otherwise the lexer does.
            std::size_t nextLine = line;
            std::size_t p = lineEnd;
            while (p < source_.size() && kBlank[static_cast<unsigned char>(source_[p])] != 0) {
                nextLine += source_[p] == '\n' ? 1 : 0;
                ++p;
            }
            following->clear();
            const std::size_t nextEnd =
                p < source_.size() ? LexPlainLine(p, nextLine, *following) : std::string_view::npos;
            const bool plainNext = nextEnd != std::string_view::npos && !following->empty();
            Lexer ahead = lexer_;
            Token after;
            if (plainNext) {
                after = following->front();
            } else {
                ahead.SkipTo(lineEnd, line);
                after = ahead.Next();
            }
            if (!ReadPlainLine(*tokens, after)) {
                break;
            }
            read = true;
            if (!plainNext) {
                lexer_ = ahead;
                current_ = after;
                next_ = lexer_.Next();
                return true;
            }
            before = lineEnd;
            lineBefore = line;
            std::swap(tokens, following);
            line = nextLine;
            lineEnd = nextEnd;
        }
        // This line is read otherwise, and not looked at this way again.
        plainLinesAfter_ =
            lineEnd != std::string_view::npos
                ? lineEnd
                : std::min(source_.find('\n', Offset(tokens->front())), source_.size());
        if (!read) {
            return false;
        }
        lexer_.SkipTo(before, lineBefore);
        current_ = lexer_.Next();
        next_ = lexer_.Next();
        return true;
    }

    // Adds the tokens from `p` to the end of its line to `tokens` when they
    // are of the forms PlainLines() and PlainWrite() read (plain strings,
    // words, numbers and the punctuation of calls, labels and writes), each
    // on line `line`; returns the line's end, or npos.
    std::size_t LexPlainLine(std::size_t p, std::size_t line, std::vector<Token>& tokens) const {
        const std::size_t lineEnd = std::min(source_.find('\n', p), source_.size());
        while (p < lineEnd) {
            const char c = source_[p];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++p;
                continue;
            }
            if (tokens.size() == kMaxLineTokens) {
                return std::string_view::npos;
            }
            Token token;
            token.line = line;
            const std::size_t start = p;
            if (c == '"') {
                const std::string_view rest = source_.substr(p + 1, lineEnd - p - 1);
                const std::size_t close = rest.find('"');
                if (close == std::string_view::npos ||
                    rest.substr(0, close).find('\\') != std::string_view::npos) {
                    return std::string_view::npos;
                }
                token.kind = Kind::String;
                token.plain = true;
                p += close + 2;
            } else if (IsIdentifierStart(c)) {
                token.kind = Kind::Identifier;
                while (p < lineEnd && IsIdentifierChar(source_[p])) {
                    ++p;
                }
                token.word = WordOf(source_.substr(start, p - start));
            } else if ((c >= '0' && c <= '9') || (c == '-' && p + 1 < lineEnd &&
                                                  source_[p + 1] >= '0' && source_[p + 1] <= '9')) {
                token.kind = Kind::Number;
                ++p;
                while (p < lineEnd && IsIdentifierChar(source_[p])) {
                    ++p;
                }
            } else if (c == '(' || c == ')' || c == ',' || c == '.' || c == ':' || c == '[' ||
                       c == ']' || c == '=') {
                token.kind = Kind::Punct;
                ++p;
            } else {
                return std::string_view::npos;
            }
            token.text = source_.substr(start, p - start);
            tokens.push_back(token);
        }
        return lineEnd;
    }

    // Reads one line's tokens, followed by `after`, when its statements are
    // all of the plain forms; otherwise reads nothing.
    bool ReadPlainLine(const std::vector<Token>& tokens, const Token& after) {
        const std::size_t n = tokens.size();
        const auto at = [&](std::size_t i) -> const Token& { return i < n ? tokens[i] : after; };
        const auto name = [&](std::size_t i) {
            return i < n && tokens[i].kind == Kind::Identifier && tokens[i].word == Word::None;
        };
        // A label's name may begin the line.
        const bool labelled = n >= 2 && name(0) && IsPunct(tokens[1], ':');
        // Where each statement ends.
        std::vector<std::uint32_t>& ends = lineStatementEnds_;
        ends.clear();
        if (labelled) {
            ends.push_back(2);
        }
        for (std::size_t i = labelled ? 2 : 0; i < n;) {
            if (tokens[i].kind == Kind::String) {
                ++i;
            } else if (!name(i) || IsPunct(at(i + 1), '.') || IsPunct(at(i + 1), ':')) {
                return false;
            } else if (!IsPunct(at(i + 1), '(')) {
                ++i;
            } else if (IsPunct(at(i + 2), ')')) {
                i += 3;
            } else {
                // Arguments, each followed by "," or ")".
                std::size_t j = i + 2;
                while (true) {
                    if (j < n &&
                        (tokens[j].kind == Kind::Number || tokens[j].kind == Kind::String)) {
                        ++j;
                    } else if (name(j)) {
                        ++j;
                        if (IsPunct(at(j), '.')) {
                            if (!name(j + 1)) {
                                return false;
                            }
                            j += 2;
                        }
                    } else {
                        return false;
                    }
                    if (j >= n || !(IsPunct(tokens[j], ',') || IsPunct(tokens[j], ')'))) {
                        return false;
                    }
                    if (IsPunct(tokens[j++], ')')) {
                        break;
                    }
                }
                i = j;
            }
            if (i > n) {
                return false;
            }
            // An operand of a condition is read otherwise.
            if (at(i).word == Word::And || at(i).word == Word::Or) {
                return false;
            }
            ends.push_back(static_cast<std::uint32_t>(i));
        }
        std::size_t i = 0;
        for (const std::uint32_t end : ends) {
            if (labelled && i == 0) {
                const Token& named = tokens[0];
                outline_.labels.push_back({static_cast<std::uint32_t>(Offset(named)),
                                           static_cast<std::uint32_t>(named.text.size()),
                                           static_cast<std::uint32_t>(named.line), named.override});
                // (Within a label's text already, and trusted.)
                for (; i < end; ++i) {
                    if (plainLinesStatements_ == 0) {
                        scanner_.Take(tokens[i], at(i + 1));
                    } else {
                        scanner_.Seen(tokens[i]);
                    }
                }
                ++plainLinesStatements_;
                lastEnd_ = Offset(tokens[1]) + 1;
                taken_ += 2;
                continue;
            }
            const auto label = static_cast<std::uint32_t>(outline_.labels.size() - 1);
            const std::size_t statement = i;
            const std::size_t strings = outline_.strings.size();
            const std::size_t taken = taken_;
            const Token& first = tokens[statement];
            // The first statement read so follows tokens read otherwise:
            // the scanner takes it token by token. After it, what each
            // statement names is known from its form: a bare word is a raw
            // reference; a call is read as a whole when it is given a string
            // or a name other than the target of goto or call.
            const bool scanned = plainLinesStatements_++ == 0;
            const bool jump = Is(first.text, "goto") || Is(first.text, "call");
            bool evaluate = false;
            std::size_t argument = 0;
            for (; i < end; ++i) {
                const Token& token = tokens[i];
                if (token.kind == Kind::String) {
                    // Text, or a string given whole to a command in the text.
                    const bool whole = i != statement;
                    outline_.strings.push_back({Span(token), label, whole ? 1u : 0u});
                    if (whole) {
                        NamesInBraces(token);
                        evaluate = true;
                    }
                } else if (token.kind == Kind::Identifier && !IsPunct(at(i + 1), '.') &&
                           !IsPunct(at(i + 1), '(')) {
                    if (i == statement) {
                        if (!scanned) {
                            references_.Add({}, token.text, token.line, Reach::Raw);
                        }
                    } else if (!jump || argument > 0) {
                        evaluate = true;
                    }
                } else if (IsPunct(token, ',')) {
                    ++argument;
                }
                if (scanned) {
                    scanner_.Take(token, at(i + 1));
                } else {
                    scanner_.Seen(token);
                }
            }
            if (evaluate && !scanned) {
                scanner_.Record(Offset(first), Offset(tokens[end - 1]) + 1, first.line);
            }
            lastEnd_ = Offset(tokens[end - 1]) + tokens[end - 1].text.size();
            taken_ += end - statement;
            Finished(first, strings, taken);
        }
        return true;
    }

    const Token& Current() const { return current_; }
    bool At(Kind kind) const { return current_.kind == kind; }
    bool AtPunct(char c) const { return IsPunct(current_, c); }
    bool AtWord(Word word) const { return current_.word == word; }
    bool NextIsPunct(char c) const { return IsPunct(next_, c); }

    void Advance() {
        if (At(Kind::End)) {
            return;
        }
        scanner_.Take(current_, next_);
        lastEnd_ = Offset(current_) + current_.text.size();
        current_ = next_;
        next_ = lexer_.Next();
        ++taken_;
    }

    // Something unexpected: consume it (unless at the end) and trust no
    // string until the next label.
    void Confused() {
        confused_ = true;
        Advance();
    }
    void Take(Kind kind) {
        if (At(kind)) {
            Advance();
        } else {
            Confused();
        }
    }
    void Expect(char c) {
        if (AtPunct(c)) {
            Advance();
        } else {
            confused_ = true;
        }
    }

    struct Nesting {
        explicit Nesting(int& depth) : depth_(depth) { ++depth_; }
        ~Nesting() { --depth_; }
        int& depth_;
    };

    std::size_t Offset(const Token& token) const {
        return static_cast<std::size_t>(token.text.data() - source_.data());
    }
    std::size_t Offset(std::string_view piece) const {
        return static_cast<std::size_t>(piece.data() - source_.data());
    }

    StringSpan Span(const Token& token) const {
        const std::string_view content = token.Content();
        return {static_cast<std::uint32_t>(Offset(content)),
                static_cast<std::uint32_t>(Offset(content) + content.size()),
                static_cast<std::uint32_t>(token.line)};
    }

    void Statement(bool text) {
        const Nesting nesting(depth_);
        if (depth_ > kMaxDepth) {
            Confused();
            return;
        }
        if (AtPunct('{')) {
            Advance();
            while (!AtPunct('}') && !At(Kind::End)) {
                Statement(text);
            }
            Expect('}');
        } else if (AtWord(Word::Command)) {
            Advance();
            Definition definition{Definition::Kind::Command, {}, {}, 0, 0, current_.line};
            definition.name = At(Kind::Identifier) ? current_.text : std::string_view{};
            Take(Kind::Identifier);
            if (AtPunct('(')) {
                while (!AtPunct(')') && !At(Kind::End)) {
                    if (At(Kind::Identifier)) {
                        definition.parameters.push_back(current_.text);
                    }
                    Advance();
                }
                Expect(')');
            }
            // The parameters stand for the arguments in the body.
            definition.begin = Offset(current_);
            scanner_.Shadow(&definition.parameters);
            Expression(false);
            scanner_.Shadow(nullptr);
            definition.end = std::max(definition.begin, lastEnd_);
            if (depth_ == 1 && !definition.name.empty()) {
                outline_.definitions.push_back(std::move(definition));
            }
        } else if (AtWord(Word::Define)) {
            Advance();
            Definition definition{Definition::Kind::Define, current_.text, {}, 0, 0, current_.line};
            const bool named = At(Kind::Identifier);
            Take(Kind::Identifier);
            Expect('=');
            definition.begin = Offset(current_);
            Expression(false);
            definition.end = std::max(definition.begin, lastEnd_);
            if (depth_ == 1 && named) {
                outline_.definitions.push_back(std::move(definition));
            }
        } else if (AtWord(Word::Rom) && PlainWrites()) {
            // Done.
        } else if (AtWord(Word::Rom) || AtWord(Word::RomTbl)) {
            // Read as a whole once the commands are known.
            const std::size_t begin = Offset(current_);
            const std::size_t line = current_.line;
            scanner_.Mute(true);
            inWrite_ = true;
            Advance();
            Expect('[');
            Expression(false);
            while (AtPunct(',')) {
                Advance();
                Expression(false);
            }
            Expect(']');
            Expect('=');
            Expression(false);
            scanner_.Mute(false);
            inWrite_ = false;
            outline_.evaluations.push_back({static_cast<std::uint32_t>(begin),
                                            static_cast<std::uint32_t>(std::max(begin, lastEnd_)),
                                            static_cast<std::uint32_t>(line)});
        } else if (AtWord(Word::Import)) {
            Advance();
            // A module's name, or a file name in quotes.
            if (At(Kind::String)) {
                outline_.imports.push_back(ModuleName(
                    source_.substr(Offset(current_.Content()), current_.Content().size())));
                Advance();
            } else {
                if (At(Kind::Identifier)) {
                    outline_.imports.push_back(current_.text);
                }
                Take(Kind::Identifier);
            }
        } else if (AtWord(Word::InsertBin)) {
            Advance();
            // A file name, quoted or not.
            Take(At(Kind::String) ? Kind::String : Kind::Identifier);
        } else {
            Expression(text);
        }
    }

    // "ROM[number] = command(a, b, ..)" alone on its line (each argument a
    // name, "module.name" or a number), and the lines of such writes right
    // below it: the lines a decompiled project's main file holds thousands
    // of, read here in one go. What they give is what reading them token by
    // token gives: each write, to be read as a whole once the commands are,
    // and nothing else but the last tokens, which the scanner remembers.
    bool PlainWrites() {
        std::size_t line = current_.line;
        std::size_t end = PlainWrite(Offset(current_), line);
        if (end == 0) {
            return false;
        }
        while (true) {
            std::size_t p = end;
            std::size_t nextLine = line;
            while (p < source_.size() && kBlank[static_cast<unsigned char>(source_[p])] != 0) {
                nextLine += source_[p] == '\n' ? 1 : 0;
                ++p;
            }
            const std::size_t next =
                source_.compare(p, 3, "ROM") == 0 ? PlainWrite(p, nextLine) : 0;
            if (next == 0) {
                break;
            }
            end = next;
            line = nextLine;
        }
        lexer_.SkipTo(end, line);
        current_ = lexer_.Next();
        next_ = lexer_.Next();
        return true;
    }

    // The plain write at `begin`, on line `lineNumber`, read; where it
    // ends, or 0 when the line holds anything else (and nothing is read).
    std::size_t PlainWrite(std::size_t begin, std::size_t lineNumber) {
        std::vector<Token>& tokens = writeTokens_;
        tokens.clear();
        if (LexPlainLine(begin, lineNumber, tokens) == std::string_view::npos) {
            return 0;
        }
        const std::size_t n = tokens.size();
        const auto is = [&](std::size_t i, Kind kind) { return i < n && tokens[i].kind == kind; };
        const auto punct = [&](std::size_t i, char c) { return i < n && IsPunct(tokens[i], c); };
        // "ROM [ number ] = command (", the command no word of the language.
        if (!(tokens[0].word == Word::Rom && punct(1, '[') && is(2, Kind::Number) &&
              punct(3, ']') && punct(4, '=') && is(5, Kind::Identifier) &&
              tokens[5].word == Word::None && punct(6, '('))) {
            return 0;
        }
        // Arguments, each a name, "module.name" or a number, then ")" last.
        std::size_t i = 7;
        if (!punct(i, ')')) {
            while (true) {
                if (is(i, Kind::Identifier)) {
                    ++i;
                    if (punct(i, '.')) {
                        if (!is(i + 1, Kind::Identifier)) {
                            return 0;
                        }
                        i += 2;
                    }
                } else if (is(i, Kind::Number)) {
                    ++i;
                } else {
                    return 0;
                }
                if (punct(i, ')')) {
                    break;
                }
                if (!punct(i, ',')) {
                    return 0;
                }
                ++i;
            }
        }
        if (i + 1 != n) {
            return 0;
        }
        const std::size_t end = Offset(tokens[i]) + 1;
        outline_.evaluations.push_back({static_cast<std::uint32_t>(begin),
                                        static_cast<std::uint32_t>(end),
                                        static_cast<std::uint32_t>(lineNumber)});
        for (std::size_t k = n > ReferenceScanner::kRemembered ? n - ReferenceScanner::kRemembered
                                                               : 0;
             k < n; ++k) {
            scanner_.Seen(tokens[k]);
        }
        lastEnd_ = end;
        taken_ += n;
        return end;
    }

    void Expression(bool text) {
        const Nesting nesting(depth_);
        if (depth_ > kMaxDepth) {
            Confused();
            return;
        }
        if (AtWord(Word::If)) {
            Advance();
            Expression(false);
            Expression(text);
            if (AtWord(Word::Else)) {
                Advance();
                Expression(text);
            }
            return;
        }
        if (AtWord(Word::Menu)) {
            Advance();
            if (At(Kind::Number)) {
                Advance();
            }
            Expect('{');
            bool first = true;
            while (!AtPunct('}') && !At(Kind::End)) {
                if (AtWord(Word::Default)) {
                    Advance();
                } else if (!first && !NextIsPunct(':')) {
                    // The compiler takes one expression as a result and
                    // refuses more; read them as more of the result's text.
                    Expression(text);
                    continue;
                }
                Expression(false);
                Expect(':');
                Expression(text);
                first = false;
            }
            Expect('}');
            return;
        }
        if (At(Kind::Identifier) && current_.word == Word::None && NextIsPunct(':')) {
            outline_.labels.push_back({static_cast<std::uint32_t>(Offset(current_)),
                                       static_cast<std::uint32_t>(current_.text.size()),
                                       static_cast<std::uint32_t>(current_.line),
                                       current_.override});
            Advance();
            Advance();
            inLabel_ = true;
            confused_ = false;
            return;
        }
        if (AtPunct('{')) {
            Statement(text);
            return;
        }
        if (AtWord(Word::Byte) || AtWord(Word::Short) || AtWord(Word::Long)) {
            Advance();
            if (AtPunct('[')) {
                Advance();
                Take(Kind::Number);
                Expect(']');
            }
            Expression(false);
            return;
        }
        const std::size_t marked = outline_.strings.size();
        Factor(text);
        if (AtWord(Word::And) || AtWord(Word::Or)) {
            // An operand of a condition, not text.
            outline_.strings.resize(marked);
            Advance();
            Expression(false);
        }
    }

    void Factor(bool text) {
        const Nesting nesting(depth_);
        if (depth_ > kMaxDepth) {
            Confused();
            return;
        }
        if (AtWord(Word::Flag)) {
            Advance();
            Primary(false);
        } else if (AtPunct('(')) {
            Advance();
            Expression(false);
            Expect(')');
        } else if (AtWord(Word::Not)) {
            Advance();
            Factor(false);
        } else {
            Primary(text);
        }
    }

    // A call's arguments; with `text`, the call stands in a label's text, so
    // a string given whole may be printed by the command.
    void Arguments(bool text = false) {
        Advance(); // "("
        if (!AtPunct(')')) {
            Argument(text);
        }
        while (!AtPunct(')') && !At(Kind::End)) {
            if (!AtPunct(',')) {
                Confused();
                continue;
            }
            Advance();
            Argument(text);
        }
        Expect(')');
    }

    void Argument(bool text) {
        if (text && inLabel_ && !confused_ && At(Kind::String) && current_.plain &&
            (NextIsPunct(',') || NextIsPunct(')'))) {
            OutlineString string{Span(current_),
                                 static_cast<std::uint32_t>(outline_.labels.size() - 1), 1};
            outline_.strings.push_back(string);
            NamesInBraces(current_);
            Advance();
            return;
        }
        Expression(false);
    }

    // The names inside the "{..}" of a string that is not dialogue: each is
    // taken as raw.
    void NamesInBraces(const Token& token) {
        if (inWrite_) {
            // Read with the whole write.
            return;
        }
        const std::size_t contentEnd = Offset(token.Content()) + token.Content().size();
        std::size_t p = Offset(token.Content());
        while (true) {
            const std::size_t open = source_.substr(0, contentEnd).find('{', p);
            if (open == std::string_view::npos) {
                return;
            }
            // Only within the string: an unclosed "{" must not send every
            // string on a search through the rest of the source.
            const std::size_t close = source_.substr(0, contentEnd).find('}', open);
            const std::size_t end = std::min(close, contentEnd);
            std::size_t q = open + 1;
            while (q < end) {
                if (IsIdentifierStart(source_[q])) {
                    const std::size_t start = q;
                    while (q < end && IsIdentifierChar(source_[q])) {
                        ++q;
                    }
                    std::string_view module;
                    std::string_view name = source_.substr(start, q - start);
                    // "module.label"
                    if (q + 1 < end && source_[q] == '.' && IsIdentifierStart(source_[q + 1])) {
                        module = name;
                        const std::size_t after = ++q;
                        while (q < end && IsIdentifierChar(source_[q])) {
                            ++q;
                        }
                        name = source_.substr(after, q - after);
                    }
                    if (!IsKeyword(name)) {
                        references_.Add(module, name, token.line, Reach::Raw);
                    }
                } else {
                    ++q;
                }
            }
            if (close == std::string_view::npos) {
                return;
            }
            p = close + 1;
        }
    }

    void Primary(bool text) {
        if (AtWord(Word::Count) || AtWord(Word::SetCount)) {
            Advance();
            if (AtPunct('(')) {
                Arguments();
            } else {
                Confused();
            }
        } else if (At(Kind::Number)) {
            Advance();
        } else if (At(Kind::String)) {
            if (text && inLabel_ && !confused_ && current_.plain) {
                outline_.strings.push_back(
                    {Span(current_), static_cast<std::uint32_t>(outline_.labels.size() - 1)});
            } else {
                NamesInBraces(current_);
            }
            Advance();
        } else if (At(Kind::Identifier) && current_.word == Word::None) {
            Advance();
            if (AtPunct('.')) {
                Advance();
                Take(Kind::Identifier);
            }
            if (AtPunct('(')) {
                Arguments(text);
            }
        } else {
            Confused();
        }
    }

    std::string_view source_;
    Outline outline_;
    ReferenceList references_;
    Lexer lexer_;
    ReferenceScanner scanner_;
    Token current_;
    Token next_;
    std::size_t taken_ = 0;
    std::size_t lastEnd_ = 0;
    int depth_ = 0;
    bool inLabel_ = false;
    bool inWrite_ = false;
    bool confused_ = false;
    // Where the last line found not plain ends.
    std::size_t plainLinesAfter_ = 0;
    std::array<std::vector<Token>, 2> lineTokens_;
    std::vector<Token> writeTokens_;
    // The statements read so far by the latest PlainLines().
    std::size_t plainLinesStatements_ = 0;
    std::vector<std::uint32_t> lineStatementEnds_;
};

} // namespace

Outline ReadOutline(std::string_view source) {
    if (source.size() > kMaxSourceBytes) {
        throw CcsError(1, "a file of 4 GB or more, too large to read");
    }
    CheckUtf8(source);
    return Reader(source).Read();
}

} // namespace zumbrel::ccs
