#include "zumbrel/project.h"

#include "ccs_outline.h"
#include "control_codes.h"
#include "zumbrel/hex_digit.h"

#include "zumbrel/ccscript.h"
#include "zumbrel/dictionary.h"
#include "zumbrel/optimal.h"
#include "zumbrel/phrase_dictionary.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace zumbrel {

namespace {

// The game byte of one byte of a character in a string: the compiler adds
// 0x30 and keeps the low eight bits.
std::uint8_t CharacterByte(char c) {
    return static_cast<std::uint8_t>(c + 0x30);
}

std::size_t Utf8Length(char lead) {
    const auto byte = static_cast<unsigned char>(lead);
    if (byte < 0x80) {
        return 1;
    }
    if (byte >= 0xF0) {
        return 4;
    }
    return byte >= 0xE0 ? 3 : 2;
}

// The phrases of the dictionary codes by their two bytes.
const std::array<std::string_view, 3 * 256>& PhrasesByCode() {
    static const std::array<std::string_view, 3 * 256> phrases = [] {
        std::array<std::string_view, 3 * 256> table{};
        for (const DictionaryEntry& entry : CompressionDictionary()) {
            const int first = HexValue(entry.code[1]) * 16 + HexValue(entry.code[2]);
            const int second = HexValue(entry.code[4]) * 16 + HexValue(entry.code[5]);
            table[static_cast<std::size_t>((first - 0x15) * 256 + second)] = entry.phrase;
        }
        return table;
    }();
    return phrases;
}

std::string_view PhraseOf(std::uint8_t first, std::uint8_t second) {
    if (first < 0x15 || first > 0x17) {
        return {};
    }
    return PhrasesByCode()[static_cast<std::size_t>((first - 0x15) * 256 + second)];
}

// Where a name leads: a file and one of its labels.
struct Target {
    std::size_t file;
    std::size_t label;
};

// A reference found in a string's "{..}", or in the outline, with the file
// it stands in.
struct FoundReference {
    Target target;
    std::size_t file;
    std::size_t line;
    bool raw;
};

struct FileState {
    const ProjectFile* file = nullptr;
    std::string_view module;
    ccs::Outline outline;
    std::unordered_map<std::string_view, std::size_t> labels;
    // Per label: the line of a string holding a [00] code, or 0.
    std::vector<std::size_t> zeroLine;
    // Per string: whether the interpreter stops or jumps away at its end.
    std::vector<bool> stringEnds;
    // The outline could not be read: the file stays as it is.
    bool unreadable = false;
    // Per segment found: its label.
    std::vector<std::uint32_t> segmentLabel;
};

class Names {
public:
    explicit Names(std::vector<FileState>& files) : files_(files) {
        for (std::size_t i = 0; i < files_.size(); ++i) {
            modules_.emplace(files_[i].module, i);
        }
    }

    std::optional<Target> Find(std::size_t file, std::string_view module,
                               std::string_view name) const {
        std::size_t in = file;
        if (!module.empty()) {
            const auto found = modules_.find(module);
            if (found == modules_.end()) {
                return std::nullopt;
            }
            in = found->second;
        }
        const auto& labels = files_[in].labels;
        const auto found = labels.find(name);
        if (found == labels.end()) {
            return std::nullopt;
        }
        return Target{in, found->second};
    }

private:
    std::vector<FileState>& files_;
    std::unordered_map<std::string_view, std::size_t> modules_;
};

// A name in "{..}", possibly with its module: "label" or "module.label".
struct QualifiedName {
    std::string_view module;
    std::string_view name;
};

// What a "{..}" in a string gives.
struct Brace {
    enum class Form {
        // Bytes of known length; `values` holds them, -1 where unknown.
        Sized,
        // A four-byte pointer to a label.
        Pointer,
        // A command's output of unknown length.
        Opaque,
    };
    Form form = Form::Opaque;
    std::vector<int> values;
    std::optional<Target> pointer;
    // Names of labels used otherwise: raw, or through goto/call.
    std::vector<std::pair<Target, bool>> others;
    bool endsText = false;
};

std::optional<long long> NumberValue(std::string_view text) {
    long long value = 0;
    int base = 10;
    std::size_t i = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    for (; i < text.size(); ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0 || digit >= base) {
            return std::nullopt;
        }
        value = value * base + digit;
        if (value > 0xFFFFFFFFLL) {
            return std::nullopt;
        }
    }
    return value;
}

// The walk over the bytes of a label's strings with the table of control
// codes: which bytes are printed, which are codes and their arguments.
class ByteWalk {
public:
    enum class Role { Printed, Code, Argument, Lost };

    void Reset() {
        slots_.clear();
        slot_ = 0;
        awaiting_ = -1;
        rawText_ = false;
        ends_ = false;
        sawZero_ = false;
    }
    // Forgets a code in progress (after bytes of unknown length).
    void Lose() {
        slots_.clear();
        slot_ = 0;
        awaiting_ = -1;
        ends_ = false;
    }
    bool Clean() const { return slot_ >= slots_.size() && awaiting_ < 0 && !rawText_; }
    bool Ends() const { return ends_ && Clean(); }
    bool SawZero() const { return sawZero_; }
    void ClearZero() { sawZero_ = false; }
    void SetEnds(bool ends) { ends_ = ends; }

    // One byte (-1: of unknown value). `slot` gets the argument's kind.
    Role Feed(int value, char* slot = nullptr) {
        if (rawText_) {
            if (value == 0x02) {
                rawText_ = false;
            }
            return Role::Code;
        }
        if (slot_ < slots_.size()) {
            const char kind = slots_[slot_++];
            if (slot != nullptr) {
                *slot = kind;
            }
            if (kind == 'N') {
                if (value < 0) {
                    return Role::Lost;
                }
                for (int i = 0; i < value; ++i) {
                    slots_ += "Tttt";
                }
            }
            return Role::Argument;
        }
        if (value < 0) {
            return Role::Lost;
        }
        const auto byte = static_cast<std::uint8_t>(value);
        if (awaiting_ >= 0) {
            const auto first = static_cast<std::uint8_t>(awaiting_);
            awaiting_ = -1;
            return Start(FindControlCode(first, byte));
        }
        if (IsPrintedByte(byte)) {
            ends_ = false;
            return Role::Printed;
        }
        if (byte == 0x00) {
            sawZero_ = true;
        }
        if (HasSecondCodeByte(byte)) {
            awaiting_ = byte;
            return Role::Code;
        }
        return Start(FindControlCode(byte, 0));
    }

private:
    Role Start(const ControlCode* code) {
        if (code == nullptr) {
            return Role::Lost;
        }
        slots_.clear();
        slot_ = 0;
        for (const char kind : code->arguments) {
            switch (kind) {
            case 'T':
                slots_ += "Tttt";
                break;
            case 'R':
                slots_ += "Rrrr";
                break;
            default:
                slots_ += kind;
                break;
            }
        }
        ends_ = code->endsText;
        rawText_ = code->startsRawText;
        return Role::Code;
    }

    std::string slots_;
    std::size_t slot_ = 0;
    int awaiting_ = -1;
    bool rawText_ = false;
    bool ends_ = false;
    bool sawZero_ = false;
};

class ProjectReader {
public:
    explicit ProjectReader(const std::vector<ProjectFile>& files) {
        result_.files.resize(files.size());
        states_.resize(files.size());
        // The names any file defines as labels: references to other names
        // need not be kept. A file that cannot be read is named below.
        for (const ProjectFile& file : files) {
            try {
                ccs::CollectLabelNames(file.source, labelNames_);
            } catch (const CcsError&) {
            }
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            FileState& state = states_[i];
            FileDialogue& out = result_.files[i];
            state.file = &files[i];
            out.name = files[i].name;
            std::string_view module = files[i].name;
            module = module.substr(module.find_last_of("/\\") + 1);
            if (module.ends_with(".ccs")) {
                module.remove_suffix(4);
            }
            state.module = module;
            try {
                state.outline = ccs::ReadOutline(files[i].source, &labelNames_);
            } catch (const CcsError& error) {
                out.failed = true;
                out.errorLine = error.line();
                out.error = error.what();
                state.unreadable = true;
                continue;
            }
            for (std::size_t l = 0; l < state.outline.labels.size(); ++l) {
                state.labels.emplace(state.outline.labels[l].name, l);
            }
            state.zeroLine.assign(state.outline.labels.size(), 0);
            state.stringEnds.assign(state.outline.strings.size(), false);
        }
        for (const FileState& state : states_) {
            for (const ccs::JumpCommand& command : state.outline.jumpCommands) {
                jumpCommands_.emplace(command.name, command.parameter);
            }
        }
    }

    ProjectDialogue Read() {
        Names names(states_);
        names_ = &names;
        for (std::size_t f = 0; f < states_.size(); ++f) {
            if (!result_.files[f].failed) {
                try {
                    WalkFile(f);
                } catch (const CcsError& error) {
                    FileDialogue& out = result_.files[f];
                    out.failed = true;
                    out.errorLine = error.line();
                    out.error = error.what();
                    out.segments.clear();
                }
            }
        }
        for (std::size_t f = 0; f < states_.size(); ++f) {
            if (states_[f].unreadable) {
                CollectUnreadableReferences(f);
            } else {
                CollectOutlineReferences(f);
            }
        }
        Decide();
        return std::move(result_);
    }

private:
    // A file that cannot be read may still name labels of other files: every
    // "module.label" in it, wherever it stands, counts as raw.
    void CollectUnreadableReferences(std::size_t f) {
        const std::string_view source = states_[f].file->source;
        std::size_t line = 1;
        for (std::size_t p = 0; p < source.size();) {
            if (source[p] == '\n') {
                ++line;
            }
            if (!ccs::IsIdentifierStart(source[p]) ||
                (p > 0 && ccs::IsIdentifierChar(source[p - 1]))) {
                ++p;
                continue;
            }
            const std::size_t start = p;
            while (p < source.size() && ccs::IsIdentifierChar(source[p])) {
                ++p;
            }
            if (p + 1 >= source.size() || source[p] != '.' ||
                !ccs::IsIdentifierStart(source[p + 1])) {
                continue;
            }
            const std::string_view module = source.substr(start, p - start);
            const std::size_t name = ++p;
            while (p < source.size() && ccs::IsIdentifierChar(source[p])) {
                ++p;
            }
            if (const auto target = names_->Find(f, module, source.substr(name, p - name))) {
                references_.push_back({*target, f, line, true});
            }
        }
    }

    void CollectOutlineReferences(std::size_t f) {
        for (const ccs::Reference& reference : states_[f].outline.references) {
            const std::optional<Target> target = names_->Find(f, reference.module, reference.name);
            if (!target) {
                continue;
            }
            bool raw = reference.reach == ccs::Reach::Raw;
            if (reference.reach == ccs::Reach::CommandArgument) {
                const auto command = jumpCommands_.find(reference.command);
                raw = command == jumpCommands_.end() || command->second != reference.argument;
            }
            references_.push_back({*target, f, reference.line, raw});
        }
    }

    std::optional<QualifiedName> NameAt(const std::vector<ccs::Token>& tokens, std::size_t i,
                                        std::size_t end) const {
        if (i >= end || tokens[i].kind != ccs::Kind::Identifier) {
            return std::nullopt;
        }
        if (i + 3 == end && tokens[i + 1].text == "." &&
            tokens[i + 2].kind == ccs::Kind::Identifier) {
            return QualifiedName{tokens[i].text, tokens[i + 2].text};
        }
        if (i + 1 == end) {
            return QualifiedName{{}, tokens[i].text};
        }
        return std::nullopt;
    }

    // Reads a "{..}" of a string in file f.
    Brace ReadBrace(std::size_t f, std::string_view content) const {
        Brace brace;
        std::vector<ccs::Token> tokens;
        try {
            ccs::Lexer lexer(content);
            for (ccs::Token token = lexer.Next(); token.kind != ccs::Kind::End;
                 token = lexer.Next()) {
                tokens.push_back(token);
            }
        } catch (const CcsError&) {
            return brace;
        }
        const std::size_t n = tokens.size();
        const auto find = [&](const QualifiedName& name) {
            return names_->Find(f, name.module, name.name);
        };
        const auto word = [&](std::size_t i, std::string_view text) {
            return i < n && tokens[i].kind == ccs::Kind::Identifier && tokens[i].text == text;
        };
        const auto punct = [&](std::size_t i, char c) {
            return i < n && tokens[i].kind == ccs::Kind::Punct && tokens[i].text[0] == c;
        };
        // e(name)
        if (word(0, "e") && punct(1, '(') && n >= 4 && punct(n - 1, ')')) {
            if (const auto name = NameAt(tokens, 2, n - 1)) {
                if (const auto target = find(*name)) {
                    brace.form = Brace::Form::Pointer;
                    brace.pointer = target;
                    return brace;
                }
            }
        }
        // goto(name), call(name)
        if ((word(0, "goto") || word(0, "call")) && punct(1, '(') && n >= 4 && punct(n - 1, ')')) {
            if (const auto name = NameAt(tokens, 2, n - 1)) {
                if (const auto target = find(*name)) {
                    brace.others.push_back({*target, false});
                    brace.endsText = word(0, "goto");
                    return brace;
                }
            }
        }
        // byte, short, long, each with an index or not, of a number or a name.
        int size = word(0, "byte") ? 1 : word(0, "short") ? 2 : word(0, "long") ? 4 : 0;
        if (size > 0) {
            std::size_t i = 1;
            if (punct(1, '[')) {
                i = 4;
                size = 1;
            }
            if (i + 1 == n && tokens[i].kind == ccs::Kind::Number) {
                brace.form = Brace::Form::Sized;
                const auto value = NumberValue(tokens[i].text);
                for (int b = 0; b < size; ++b) {
                    brace.values.push_back(
                        value && i == 1 ? static_cast<int>((*value >> (8 * b)) & 0xFF) : -1);
                }
                return brace;
            }
            if (const auto name = NameAt(tokens, i, n)) {
                const auto target = find(*name);
                if (target && size == 4 && i == 1) {
                    brace.form = Brace::Form::Pointer;
                    brace.pointer = target;
                    return brace;
                }
                brace.form = Brace::Form::Sized;
                brace.values.assign(static_cast<std::size_t>(size), -1);
                if (target) {
                    brace.others.push_back({*target, true});
                }
                return brace;
            }
        }
        // A label's own name stands for its address.
        if (const auto name = NameAt(tokens, 0, n)) {
            if (const auto target = find(*name)) {
                brace.form = Brace::Form::Pointer;
                brace.pointer = target;
                return brace;
            }
        }
        // Anything else: a command's output; every label it names is raw.
        for (std::size_t i = 0; i < n; ++i) {
            if (tokens[i].kind != ccs::Kind::Identifier || punct(i + 1, '(') || punct(i + 1, '.')) {
                continue;
            }
            const bool qualified = i >= 2 && punct(i - 1, '.');
            const QualifiedName name{qualified ? tokens[i - 2].text : std::string_view{},
                                     tokens[i].text};
            if (const auto target = find(name)) {
                brace.others.push_back({*target, true});
            }
        }
        return brace;
    }

    void Reference(std::size_t f, std::size_t line, Target target, bool raw) {
        references_.push_back({target, f, line, raw});
    }

    void WalkFile(std::size_t f) {
        FileState& state = states_[f];
        const std::string_view source = state.file->source;
        std::vector<DialogueSegment>& segments = result_.files[f].segments;
        ByteWalk walk;
        std::size_t label = static_cast<std::size_t>(-1);
        for (std::size_t s = 0; s < state.outline.strings.size(); ++s) {
            const ccs::OutlineString& string = state.outline.strings[s];
            if (string.label != label) {
                label = string.label;
                walk.Reset();
            }
            WalkString(f, source, string.string, walk, segments);
            state.segmentLabel.resize(segments.size(), static_cast<std::uint32_t>(label));
            state.stringEnds[s] = walk.Ends();
            if (walk.SawZero() && state.zeroLine[label] == 0) {
                state.zeroLine[label] = string.string.line;
            }
            walk.ClearZero();
        }
    }

    // Feeds a pointer brace: interpreter when it fills a text pointer
    // argument whole.
    void FeedPointer(std::size_t f, std::size_t line, const Brace& brace, ByteWalk& walk,
                     bool& lost) {
        char first = 0;
        char slot = 0;
        bool whole = true;
        for (int b = 0; b < 4; ++b) {
            const ByteWalk::Role role = lost ? ByteWalk::Role::Lost : walk.Feed(-1, &slot);
            if (role == ByteWalk::Role::Lost) {
                lost = true;
            }
            if (b == 0) {
                first = role == ByteWalk::Role::Argument ? slot : 0;
            } else if (role != ByteWalk::Role::Argument || slot != 't') {
                whole = false;
            }
        }
        Reference(f, line, *brace.pointer, !(first == 'T' && whole && !lost));
    }

    void WalkString(std::size_t f, std::string_view source, const DialogueString& string,
                    ByteWalk& walk, std::vector<DialogueSegment>& segments) {
        const std::size_t line = string.line;
        const auto addText = [&](std::size_t begin, std::size_t end, SegmentKind kind) {
            if (kind == SegmentKind::Text && !segments.empty() &&
                segments.back().kind == SegmentKind::Text && segments.back().end == begin) {
                segments.back().end = end;
                return;
            }
            segments.push_back({begin, end, line, kind});
        };
        const auto closeBrace = [&](std::size_t open) {
            const std::size_t close = source.substr(0, string.end).find('}', open + 1);
            if (close == std::string_view::npos) {
                throw CcsError(line, "'{' without '}' in a string");
            }
            return close;
        };
        std::size_t p = string.begin;
        while (p < string.end) {
            const char c = source[p];
            if (c == '{') {
                const std::size_t close = closeBrace(p);
                const Brace brace = ReadBrace(f, source.substr(p + 1, close - p - 1));
                for (const auto& [target, raw] : brace.others) {
                    Reference(f, line, target, raw);
                }
                bool lost = false;
                if (brace.form == Brace::Form::Pointer) {
                    FeedPointer(f, line, brace, walk, lost);
                } else if (brace.form == Brace::Form::Sized) {
                    for (const int value : brace.values) {
                        lost = lost || walk.Feed(value) == ByteWalk::Role::Lost;
                    }
                } else {
                    walk.Lose();
                    walk.SetEnds(brace.endsText);
                }
                if (lost) {
                    walk.Lose();
                }
                p = close + 1;
            } else if (c == '/' || c == '|') {
                if (walk.Feed(0x10) == ByteWalk::Role::Lost ||
                    walk.Feed(c == '/' ? 0x05 : 0x0F) == ByteWalk::Role::Lost) {
                    walk.Lose();
                }
                ++p;
            } else if (c == '[') {
                p = WalkGroup(f, source, string, p, walk, addText);
            } else {
                const std::size_t length = Utf8Length(c);
                bool printed = true;
                for (std::size_t i = 0; i < length; ++i) {
                    const ByteWalk::Role role = walk.Feed(CharacterByte(source[p + i]));
                    printed = printed && role == ByteWalk::Role::Printed;
                    if (role == ByteWalk::Role::Lost) {
                        walk.Lose();
                        printed = false;
                    }
                }
                if (printed) {
                    addText(p, p + length, SegmentKind::Text);
                }
                p += length;
            }
        }
    }

    // A bracket group from `open`; returns the position behind it.
    template <typename AddText>
    std::size_t WalkGroup(std::size_t f, std::string_view source, const DialogueString& string,
                          std::size_t open, ByteWalk& walk, const AddText& addText) {
        const std::size_t line = string.line;
        const bool clean = walk.Clean();
        bool printed = true;
        bool lost = false;
        std::vector<int> bytes;
        std::size_t q = open + 1;
        while (true) {
            if (q >= string.end) {
                throw CcsError(line, "'[' without ']' in a string");
            }
            const char c = source[q];
            if (c == ']') {
                ++q;
                break;
            }
            if (c == ' ' || c == '\t') {
                ++q;
                continue;
            }
            if (c == '{') {
                const std::size_t close = source.substr(0, string.end).find('}', q + 1);
                if (close == std::string_view::npos) {
                    throw CcsError(line, "'{' without '}' in a string");
                }
                const Brace brace = ReadBrace(f, source.substr(q + 1, close - q - 1));
                for (const auto& [target, raw] : brace.others) {
                    Reference(f, line, target, raw);
                }
                printed = false;
                bytes.push_back(-2);
                if (brace.form == Brace::Form::Pointer) {
                    if (lost) {
                        Reference(f, line, *brace.pointer, true);
                    } else {
                        FeedPointer(f, line, brace, walk, lost);
                    }
                } else if (brace.form == Brace::Form::Sized) {
                    for (const int value : brace.values) {
                        lost = lost || walk.Feed(value) == ByteWalk::Role::Lost;
                    }
                } else {
                    lost = true;
                }
                q = close + 1;
                continue;
            }
            const int high = HexValue(c);
            const int low = q + 1 < string.end ? HexValue(source[q + 1]) : -1;
            if (high < 0 || low < 0) {
                // Not a pair of hexadecimal digits: the compiler skips it
                // with a warning; nothing behind it can be trusted.
                lost = true;
                printed = false;
                ++q;
                continue;
            }
            const int value = high * 16 + low;
            bytes.push_back(value);
            if (!lost) {
                const ByteWalk::Role role = walk.Feed(value);
                if (role == ByteWalk::Role::Lost) {
                    lost = true;
                }
                printed = printed && role == ByteWalk::Role::Printed;
            }
            q += 2;
        }
        if (lost) {
            walk.Lose();
            return q;
        }
        if (printed && !bytes.empty()) {
            addText(open, q, SegmentKind::PrintedGroup);
        } else if (clean && walk.Clean() && bytes.size() == 2 && bytes[0] >= 0x15 &&
                   bytes[0] <= 0x17 && bytes[1] >= 0) {
            // Any code of the dictionary's range: which of them have a
            // phrase depends on the dictionary in use.
            addText(open, q, SegmentKind::DictionaryCode);
        }
        return q;
    }

    std::string Where(std::size_t file, std::size_t line) const {
        return states_[file].file->name + ":" + std::to_string(line);
    }

    void Decide() {
        // The first raw reference to each label.
        std::vector<std::vector<std::optional<FoundReference>>> raw(states_.size());
        for (std::size_t f = 0; f < states_.size(); ++f) {
            raw[f].resize(states_[f].outline.labels.size());
        }
        for (const FoundReference& reference : references_) {
            auto& first = raw[reference.target.file][reference.target.label];
            if (reference.raw && !first) {
                first = reference;
            }
        }
        for (std::size_t f = 0; f < states_.size(); ++f) {
            FileDialogue& out = result_.files[f];
            if (out.failed) {
                continue;
            }
            const FileState& state = states_[f];
            const auto& labels = state.outline.labels;
            std::vector<std::string> keep(labels.size());
            // Why a label is read raw (by a reference, a comment or the
            // label above it); empty when it is not.
            std::string rawReason;
            for (std::size_t l = 0; l < labels.size(); ++l) {
                const ccs::Label& label = labels[l];
                std::string reason;
                if (raw[f][l]) {
                    reason = "raw reference at " + Where(raw[f][l]->file, raw[f][l]->line);
                } else if (l > 0 && !rawReason.empty() && !Ends(state, l - 1)) {
                    const std::string_view root =
                        rawReason.starts_with("falls through from ")
                            ? std::string_view(rawReason).substr(rawReason.find(", ") + 2)
                            : std::string_view(rawReason);
                    reason = "falls through from " + std::string(labels[l - 1].name) + ", " +
                             std::string(root);
                }
                if (label.override == ccs::Override::Raw) {
                    reason = "marked raw by a comment";
                }
                if (label.override == ccs::Override::Text) {
                    rawReason.clear();
                    continue;
                }
                rawReason = reason;
                if (reason.empty() && state.zeroLine[l] != 0) {
                    reason = "zero-ended or padded string at " + Where(f, state.zeroLine[l]);
                }
                keep[l] = std::move(reason);
            }
            // Drop the segments of labels that stay; note the labels that
            // stay and had printed text.
            std::vector<bool> hasText(labels.size(), false);
            std::size_t kept = 0;
            for (std::size_t i = 0; i < out.segments.size(); ++i) {
                const std::size_t l = state.segmentLabel[i];
                hasText[l] = true;
                if (keep[l].empty()) {
                    out.segments[kept++] = out.segments[i];
                }
            }
            out.segments.resize(kept);
            out.segments.shrink_to_fit();
            for (std::size_t l = 0; l < labels.size(); ++l) {
                if (hasText[l] && !keep[l].empty()) {
                    out.leftAlone.push_back(
                        {labels[l].line, std::string(labels[l].name), std::move(keep[l])});
                }
            }
        }
    }

    // Whether the interpreter never runs on from label l into the next.
    static bool Ends(const FileState& state, std::size_t l) {
        const ccs::Label& label = state.outline.labels[l];
        if (label.endsWithStatement) {
            return true;
        }
        return label.lastString != ccs::Label::kNone && state.stringEnds[label.lastString];
    }

    ProjectDialogue result_;
    std::unordered_set<std::string_view> labelNames_;
    std::vector<FileState> states_;
    std::unordered_map<std::string_view, std::size_t> jumpCommands_;
    std::vector<FoundReference> references_;
    const Names* names_ = nullptr;
};

} // namespace

ProjectDialogue ReadProject(const std::vector<ProjectFile>& files) {
    return ProjectReader(files).Read();
}

std::vector<TextToken> SegmentTokens(std::string_view source, const DialogueSegment& segment) {
    std::vector<TextToken> tokens;
    const std::string_view text = source.substr(segment.begin, segment.end - segment.begin);
    if (segment.kind != SegmentKind::Text) {
        TextToken token{std::string(text), {}};
        for (std::size_t i = 1; i + 1 < text.size();) {
            if (HexValue(text[i]) >= 0 && HexValue(text[i + 1]) >= 0) {
                token.bytes += static_cast<char>(HexValue(text[i]) * 16 + HexValue(text[i + 1]));
                i += 2;
            } else {
                ++i;
            }
        }
        tokens.push_back(std::move(token));
        return tokens;
    }
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8Length(text[i]);
        TextToken token{std::string(text.substr(i, length)), {}};
        for (std::size_t b = 0; b < length; ++b) {
            token.bytes += static_cast<char>(CharacterByte(text[i + b]));
        }
        tokens.push_back(std::move(token));
        i += length;
    }
    return tokens;
}

std::uint16_t SegmentCode(std::string_view source, const DialogueSegment& segment) {
    const std::string_view text = source.substr(segment.begin, segment.end - segment.begin);
    unsigned code = 0;
    for (std::size_t i = 1; i + 1 < text.size();) {
        if (HexValue(text[i]) >= 0 && HexValue(text[i + 1]) >= 0) {
            code =
                code << 8 | static_cast<unsigned>(HexValue(text[i]) * 16 + HexValue(text[i + 1]));
            i += 2;
        } else {
            ++i;
        }
    }
    return static_cast<std::uint16_t>(code);
}

std::string CompressFile(std::string_view source, const FileDialogue& file,
                         const std::function<std::string(std::string_view)>& compress,
                         bool codesAsPhrases) {
    RunCutting cutting;
    if (codesAsPhrases) {
        cutting.codePhrase = [](std::uint16_t code) {
            return PhraseOf(static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code));
        };
    }
    return CompressFile(source, file, compress, cutting);
}

std::string CompressFile(std::string_view source, const FileDialogue& file,
                         const std::function<std::string(std::string_view)>& compress,
                         const RunCutting& cutting) {
    const auto& segments = file.segments;
    const auto joins = [&](const DialogueSegment& segment) {
        switch (segment.kind) {
        case SegmentKind::Text:
            return true;
        case SegmentKind::PrintedGroup:
            return cutting.joinGroups;
        case SegmentKind::DictionaryCode:
            return cutting.codePhrase && !cutting.codePhrase(SegmentCode(source, segment)).empty();
        }
        return false;
    };
    // The runs of touching segments that are compressed together, as
    // [first, last) segment indices; all of them go to `compress` in one
    // call, each behind a line break. A line break occurs in no phrase and
    // never in a string, so the result falls apart at the same breaks into
    // exactly each run's own result, without the cost of a call per run.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    std::string joined;
    for (std::size_t i = 0; i < segments.size();) {
        if (!joins(segments[i])) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < segments.size() && joins(segments[j]) &&
               segments[j].begin == segments[j - 1].end) {
            ++j;
        }
        if (!runs.empty()) {
            joined += '\n';
        }
        runs.emplace_back(i, j);
        for (std::size_t k = i; k < j; ++k) {
            const std::string_view text =
                source.substr(segments[k].begin, segments[k].end - segments[k].begin);
            if (segments[k].kind != SegmentKind::DictionaryCode) {
                joined += text;
                continue;
            }
            joined += cutting.codePhrase(SegmentCode(source, segments[k]));
        }
        i = j;
    }
    if (runs.empty()) {
        return std::string(source);
    }
    const std::string compressed = compress(joined);
    std::string out;
    out.reserve(source.size());
    std::size_t copied = 0;
    std::size_t from = 0;
    for (const auto& [first, last] : runs) {
        const std::size_t end = std::min(compressed.find('\n', from), compressed.size());
        out.append(source.substr(copied, segments[first].begin - copied));
        out.append(std::string_view(compressed).substr(from, end - from));
        copied = segments[last - 1].end;
        from = end + 1;
    }
    out.append(source.substr(copied));
    return out;
}

std::string CompressFile(std::string_view source, const FileDialogue& file,
                         const PhraseDictionary& dictionary) {
    RunCutting cutting;
    cutting.codePhrase = [&](std::uint16_t code) {
        const PhraseEntry* entry = dictionary.Find(code);
        return entry != nullptr ? std::string_view(entry->phrase) : std::string_view();
    };
    cutting.joinGroups = true;
    return CompressFile(
        source, file, [&](std::string_view run) { return CompressOptimal(run, dictionary); },
        cutting);
}

} // namespace zumbrel
