#include "zumbrel/project.h"

#include "buffer_pool.h"
#include "byte_walk.h"
#include "ccs_outline.h"
#include "control_codes.h"
#include "label_index.h"
#include "name_map.h"
#include "offset_map.h"
#include "pointer_sites.h"
#include "segment_list.h"
#include "standard_library.h"
#include "zumbrel/hex_digit.h"

#include "zumbrel/ccscript.h"
#include "zumbrel/dictionary.h"
#include "zumbrel/optimal.h"
#include "zumbrel/parallel_work.h"
#include "zumbrel/phrase_dictionary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace zumbrel {

namespace {

using detail::BufferPool;
using detail::ByteWalk;
using detail::kNoIndex;
using detail::LabelIndex;
using detail::LabelNames;
using detail::NameHash;
using detail::NameMap;
using detail::OffsetMap;
using detail::SegmentList;

// The game byte of one byte of a character in a string: the compiler adds
// 0x30 and keeps the low eight bits.
std::uint8_t CharacterByte(char c) {
    return static_cast<std::uint8_t>(c + 0x30);
}

// Whether a byte of a string stands for itself and its game byte is printed
// (0x01..0xCF): none of "{", "[", "/" and "|".
constexpr auto kPlainPrinted = [] {
    std::array<bool, 256> plain{};
    for (int b = 0; b < 256; ++b) {
        plain[static_cast<std::size_t>(b)] = IsPrintedByte(static_cast<std::uint8_t>(b + 0x30)) &&
                                             b != '{' && b != '[' && b != '/' && b != '|';
    }
    return plain;
}();

bool IsPlainPrinted(char c) {
    return kPlainPrinted[static_cast<unsigned char>(c)];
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

// Where the first raw reference to a label stands.
struct FoundReference {
    std::uint32_t file;
    std::uint32_t line;
    // The name could not be resolved as the compiler resolves it: every
    // label of that name counts as reached raw.
    bool unresolved = false;
};

struct FileState {
    const ProjectFile* file = nullptr;
    std::string_view module;
    ccs::Outline outline;
    // The first label of each name; labels of one name in different blocks
    // follow through `sameName` (empty when no name repeats).
    LabelIndex labelIndex;
    std::vector<std::uint32_t> sameName;

    // The first label of that name, or kNoIndex; `hash` is NameHash(name).
    std::uint32_t FirstLabel(std::string_view name, std::size_t hash) const {
        return labelIndex.Find(file->source, outline.labels, name, hash);
    }
    std::uint32_t FirstLabel(std::string_view name) const {
        return FirstLabel(name, NameHash(name));
    }
    // The next label of the same name as label l, or kNoIndex.
    std::uint32_t NextOfName(std::size_t l) const {
        return sameName.empty() ? kNoIndex : sameName[l];
    }
    // The defines and commands at the top, by name (the last of a name).
    NameMap<std::uint32_t> definitions;
    // The definition of that name, or nullptr.
    const std::uint32_t* Definition(std::string_view name, std::size_t hash) const {
        return definitions.Find(name, hash);
    }
    // The modules whose names this one sees: those it imports, then the
    // standard library's.
    std::vector<std::size_t> imports;
    // Per label: the line of a string holding a [00] code, or 0.
    std::vector<std::uint32_t> zeroLine;
    // Per string: whether the interpreter stops or jumps away at its end.
    std::vector<bool> stringEnds;
    // The outline could not be read: the file stays as it is.
    bool unreadable = false;
    // The segments found; those of the labels that do not stay go to the
    // result.
    SegmentList segments;
    // Per label: its first segment (the segments of a label follow one
    // another); one more at the end, the number of segments.
    std::vector<std::uint32_t> firstSegment;
    // Per label: its first raw reference (in rawReferences_), or kNoIndex.
    std::vector<std::uint32_t> firstRaw;
    // The strings given whole to a command in a label's text: where each
    // one's text starts, to where the same text starts in the call read.
    OffsetMap<std::uint32_t> argumentAt;
    // By where the text starts in the call read: whether the command
    // printed it each time.
    OffsetMap<std::uint8_t> argumentPrinted;
};

constexpr std::uint8_t kPrinted = 1;
constexpr std::uint8_t kNotPrinted = 2;

// What a name stands for where it is used, as the compiler looks it up: the
// module's own defines and commands, then those of the modules it imports
// (a name two of them define is ambiguous), then its own labels, then the
// imported modules' labels.
struct Resolution {
    enum class Kind : std::uint8_t { Definition, Labels, Unresolved, Ambiguous };
    Kind kind = Kind::Unresolved;
    std::uint32_t file = 0;
    // The definition, or the first label of the name.
    std::uint32_t index = 0;

    static Resolution Of(Kind kind, std::size_t file, std::size_t index) {
        return {kind, static_cast<std::uint32_t>(file), static_cast<std::uint32_t>(index)};
    }
};

// The names a module's imports give, each with the first module that gives
// it and the second one, if any (then the name is ambiguous).
using ImportedName = std::pair<Resolution, std::uint32_t>;
using ImportIndex = NameMap<ImportedName>;

// What a module itself gives a name: a define or command before a label.
std::optional<Resolution> NameIn(const std::vector<FileState>& files, std::size_t i,
                                 std::string_view name, std::size_t hash) {
    const FileState& other = files[i];
    if (const std::uint32_t* found = other.Definition(name, hash)) {
        return Resolution::Of(Resolution::Kind::Definition, i, *found);
    }
    if (const std::uint32_t label = other.FirstLabel(name, hash); label != kNoIndex) {
        return Resolution::Of(Resolution::Kind::Labels, i, label);
    }
    return std::nullopt;
}

// The project's modules by name, and for each module that imports many
// others and looks up many names there (the module of a project's pointer
// writes imports every other one), the names they give in one index. Made
// once, then read by every thread.
class Modules {
public:
    explicit Modules(const std::vector<FileState>& files) : files_(files) {
        for (std::size_t i = 0; i < files_.size(); ++i) {
            byName_.emplace(files_[i].module, i);
        }
    }

    std::optional<std::size_t> Find(std::string_view name) const {
        const auto found = byName_.find(name);
        if (found == byName_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    // Indexes what the imports of the modules give, once every module's
    // imports are known: one index for each list of imports that modules
    // share (a project's dialogue files mostly import the same few), made
    // where the modules that share it look names up often enough; within a
    // budget of as many entries as the project has labels and definitions,
    // four times over.
    void IndexImports() {
        std::size_t budget = 0;
        for (const FileState& state : files_) {
            budget += 4 * (state.definitions.size() + state.outline.labels.size());
        }
        // The lists of imports and how often the modules of each look up.
        std::map<std::vector<std::size_t>, std::size_t> lookups;
        for (const FileState& state : files_) {
            if (!state.imports.empty()) {
                lookups[state.imports] +=
                    state.outline.evaluations.size() + state.outline.references.size();
            }
        }
        std::map<std::vector<std::size_t>, const ImportIndex*> made;
        byScope_.assign(files_.size(), nullptr);
        for (std::size_t scope = 0; scope < files_.size(); ++scope) {
            const std::vector<std::size_t>& imports = files_[scope].imports;
            if (imports.empty() || lookups[imports] < kLookupsForIndex) {
                continue;
            }
            const auto [at, fresh] = made.try_emplace(imports, nullptr);
            if (fresh) {
                at->second = Index(imports, budget);
            }
            byScope_[scope] = at->second;
        }
    }

    // The index of a module's imports, or nullptr.
    const ImportIndex* ImportsOf(std::size_t scope) const {
        return scope < byScope_.size() ? byScope_[scope] : nullptr;
    }

private:
    static constexpr std::size_t kLookupsForIndex = 64;

    // The names that modules of these imports are given, or nullptr when
    // they are more than the budget left.
    const ImportIndex* Index(const std::vector<std::size_t>& imports, std::size_t& budget) {
        std::size_t names = 0;
        for (const std::size_t i : imports) {
            names += files_[i].definitions.size() + files_[i].outline.labels.size();
        }
        if (names > budget) {
            return nullptr;
        }
        budget -= names;
        ImportIndex& byName = indexes_.emplace_back();
        byName.Reserve(names);
        const auto add = [&](std::string_view name, std::size_t hash, const Resolution& here) {
            const auto [entry, added] = byName.TryEmplace(name, hash);
            if (added) {
                *entry = {here, kNoIndex};
            } else if (entry->second == kNoIndex) {
                entry->second = here.file;
            }
        };
        for (const std::size_t i : imports) {
            const FileState& other = files_[i];
            other.definitions.ForEach([&](std::string_view name, std::uint32_t d) {
                add(name, NameHash(name), Resolution::Of(Resolution::Kind::Definition, i, d));
            });
            const std::string_view source = other.file->source;
            for (std::size_t l = 0; l < other.outline.labels.size(); ++l) {
                const std::string_view name = other.outline.labels[l].Name(source);
                const std::size_t hash = NameHash(name);
                if (other.FirstLabel(name, hash) == l && other.Definition(name, hash) == nullptr) {
                    add(name, hash, Resolution::Of(Resolution::Kind::Labels, i, l));
                }
            }
        }
        return &byName;
    }

    const std::vector<FileState>& files_;
    std::unordered_map<std::string_view, std::size_t> byName_;
    std::deque<ImportIndex> indexes_;
    std::vector<const ImportIndex*> byScope_;
};

// Names looked up as the compiler looks them up, each name once in each
// module that asks (one Names for each thread).
class Names {
public:
    Names(const std::vector<FileState>& files, const Modules& modules)
        : files_(files), modules_(modules) {}

    std::optional<std::size_t> Module(std::string_view name) const { return modules_.Find(name); }

    Resolution Resolve(std::size_t file, std::string_view module, std::string_view name) const {
        std::size_t scope = file;
        if (!module.empty()) {
            const auto found = Module(module);
            if (!found) {
                return {};
            }
            scope = *found;
        }
        const std::size_t hash = NameHash(name);
        const ImportIndex* imports = modules_.ImportsOf(scope);
        if (imports != nullptr || scope != file) {
            // Found at once: the index is all the memory such a module
            // needs. A name in another module ("module.label") is mostly
            // asked for once: thousands of them would fill the memory.
            return Lookup(scope, name, hash, imports);
        }
        // A module that imports a few others looks a name up in each.
        const auto [cached, added] =
            cache_.TryEmplace(name, hash, static_cast<std::uint32_t>(scope));
        if (added) {
            *cached = Lookup(scope, name, hash, nullptr);
        }
        return *cached;
    }

    // Forgets the names looked up so far: those of one module are mostly
    // asked for while its own file is read, and the next file's need the
    // room more.
    void Forget() { cache_.Clear(); }

    // The first label of that name, as a target.
    std::optional<Target> Find(std::size_t file, std::string_view module,
                               std::string_view name) const {
        const Resolution resolution = Resolve(file, module, name);
        if (resolution.kind != Resolution::Kind::Labels) {
            return std::nullopt;
        }
        return Target{resolution.file, resolution.index};
    }

private:
    // The module's own defines and commands, then those of the modules it
    // imports (a name two of them give is ambiguous), then its own labels,
    // then the imported modules' labels.
    Resolution Lookup(std::size_t scope, std::string_view name, std::size_t hash,
                      const ImportIndex* index) const {
        using Kind = Resolution::Kind;
        const auto make = &Resolution::Of;
        const FileState& state = files_[scope];
        if (const std::uint32_t* found = state.Definition(name, hash)) {
            return make(Kind::Definition, scope, *found);
        }
        std::optional<Resolution> imported;
        if (index != nullptr) {
            if (const ImportedName* found = index->Find(name, hash)) {
                if (found->second != kNoIndex) {
                    return make(Kind::Ambiguous, found->second, 0);
                }
                imported = found->first;
            }
        } else {
            for (const std::size_t i : state.imports) {
                const std::optional<Resolution> here = NameIn(files_, i, name, hash);
                if (!here) {
                    continue;
                }
                if (imported) {
                    return make(Kind::Ambiguous, i, 0);
                }
                imported = here;
            }
        }
        if (imported && imported->kind == Kind::Definition) {
            return *imported;
        }
        if (const std::uint32_t label = state.FirstLabel(name, hash); label != kNoIndex) {
            return make(Kind::Labels, scope, label);
        }
        if (imported) {
            return *imported;
        }
        return {};
    }

    const std::vector<FileState>& files_;
    const Modules& modules_;
    // By name and the module it is looked up in.
    mutable NameMap<Resolution> cache_;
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

// A byte that a piece of code puts out, as far as the reader can tell.
struct Item {
    enum class Kind : std::uint8_t {
        Byte,
        // A byte of unknown value.
        Unknown,
        // Byte `part` of a label's address.
        Pointer,
        // Bytes of unknown number.
        Lose,
        // Where the bytes of a string given to a command begin and end;
        // `tag` is its text.
        Begin,
        End,
    };
    Kind kind;
    std::uint8_t part = 0;
    int value = 0;
    // Of a pointer: the place of the label's name in its file, or nullptr
    // for a name that is not being followed.
    const char* tag = nullptr;
};

// Where a code's names are read: its module, its tokens, and for a
// command's body what its parameters stand for.
struct Scope {
    struct Argument {
        const Scope* scope;
        std::size_t begin;
        std::size_t end;
    };
    std::size_t module = 0;
    const std::vector<ccs::Token>* tokens = nullptr;
    const std::vector<std::string_view>* parameters = nullptr;
    // Owned by the call that made the scope, which outlives it.
    std::span<const Argument> arguments;
    // Names of labels here are the ones followed.
    bool followed = false;
    int depth = 0;
};

struct Cursor {
    const Scope* scope;
    std::size_t pos;
    std::size_t end;
    const ccs::Token& Token() const { return (*scope->tokens)[pos]; }
    bool AtEnd() const { return pos >= end; }
    // Whether the token here is that word; the word's length is known where
    // it is written, so that the comparison needs no call.
    template <std::size_t N> bool Word(const char (&word)[N]) const {
        if (AtEnd() || Token().kind != ccs::Kind::Identifier) {
            return false;
        }
        const std::string_view text = Token().text;
        return text.size() == N - 1 && std::memcmp(text.data(), word, N - 1) == 0;
    }
    bool Punct(char c, std::size_t ahead = 0) const {
        return pos + ahead < end && (*scope->tokens)[pos + ahead].kind == ccs::Kind::Punct &&
               (*scope->tokens)[pos + ahead].text[0] == c;
    }
};

// Expansion deeper than this, or longer, is not followed: what it names is
// read raw.
constexpr int kMaxExpansionDepth = 64;
constexpr std::size_t kMaxExpansionSteps = 200000;

struct ExpansionTooDeep {};

// A name that a call or write reads raw, where it stands.
struct RawUse {
    std::uint32_t file;
    std::uint32_t line;
    std::string_view module;
    std::string_view name;
};

struct Use {
    std::string_view module;
    std::string_view name;
    std::size_t line = 0;
    bool interpreter = false;
    bool raw = false;
};

// The uses of the names followed in one expansion, by the place of each
// name in its file: mostly a handful, looked through in turn.
class UseList {
public:
    Use& operator[](const char* tag) {
        if (index_.empty()) {
            for (auto& [known, use] : uses_) {
                if (known == tag) {
                    return use;
                }
            }
            if (uses_.size() < kListed) {
                return uses_.emplace_back(tag, Use{}).second;
            }
            for (std::size_t i = 0; i < uses_.size(); ++i) {
                index_.emplace(uses_[i].first, i);
            }
        }
        const auto [at, added] = index_.try_emplace(tag, uses_.size());
        if (added) {
            uses_.emplace_back(tag, Use{});
        }
        return uses_[at->second].second;
    }
    void Clear() {
        uses_.clear();
        index_.clear();
    }
    const std::vector<std::pair<const char*, Use>>& All() const { return uses_; }

private:
    static constexpr std::size_t kListed = 16;
    std::vector<std::pair<const char*, Use>> uses_;
    std::unordered_map<const char*, std::size_t> index_;
};

// The tokens of a piece of source, each line moved on by `lines`; with
// `sameLine`, every token is on line `lines`. A piece the lexer refuses
// gives no tokens.
void Lex(std::string_view text, std::size_t lines, bool sameLine, std::vector<ccs::Token>& tokens) {
    tokens.clear();
    try {
        ccs::Lexer lexer(text);
        for (ccs::Token token = lexer.Next(); token.kind != ccs::Kind::End; token = lexer.Next()) {
            token.line = sameLine ? lines : token.line + lines;
            tokens.push_back(token);
        }
    } catch (const CcsError&) {
        tokens.clear();
    }
}

// Commands read by what they do: a call or a write into the ROM is
// expanded with its arguments, and each label named in it counts by
// where its address lands. A reader keeps what it has learned (names
// looked up, command patterns, definitions lexed) from one call to the
// next; readers on different threads share only the project's files,
// which they read, and the printed marks of the calls each one reads.
class CommandReader {
public:
    // What the readers of a project learn of the shapes of plain uses (see
    // Evaluate()), shared among them.
    class QuietUses {
    public:
        std::optional<bool> Find(const std::string& key) const {
            const std::shared_lock lock(mutex_);
            const auto found = quiet_.find(key);
            return found == quiet_.end() ? std::nullopt : std::optional<bool>(found->second);
        }
        void Add(const std::string& key, bool quiet) {
            const std::unique_lock lock(mutex_);
            quiet_.emplace(key, quiet);
        }

    private:
        mutable std::shared_mutex mutex_;
        std::unordered_map<std::string, bool> quiet_;
    };

    CommandReader(std::vector<FileState>& states, const LabelNames& labelNames,
                  const Modules& modules, QuietUses& shared)
        : states_(states), labelNames_(labelNames), names_(states, modules), shared_(shared) {}

    // Reads one call or write of file f; the names it reads raw go to
    // `raw`, in order.
    void Evaluate(std::size_t f, const ccs::Evaluation& evaluation, std::vector<RawUse>& raw) {
        if (f != evaluating_) {
            names_.Forget();
        }
        evaluating_ = f;
        const std::string_view source = states_[f].file->source;
        const std::string_view text =
            source.substr(evaluation.begin, evaluation.end - evaluation.begin);
        // A use of one command whose arguments are labels, numbers and
        // defines, by itself or written into the ROM: the lines that a
        // decompiled project's main file holds thousands of, and most calls
        // in its dialogue. Once such a use of a command is known to reach
        // its labels through the interpreter by its bytes alone (wherever
        // it is written), every use of that shape is.
        // A use given strings of printed text (a menu's options, a line
        // said) is quiet when, besides, it prints each of them: then so does
        // every use of its shape, whatever its text.
        bool learnQuiet = false;
        const std::optional<PlainUse> use = MatchPlainUse(text);
        // (One that names no label and gives no string is told at once below.)
        std::optional<std::size_t> labels;
        std::size_t texts = 0;
        if (use) {
            labels = QuietKey(f, *use, quietKey_);
            for (std::size_t a = 0; a < use->count; ++a) {
                texts += use->arguments[a].text ? 1 : 0;
            }
        }
        if (labels && (*labels > 0 || texts > 0) && !(use->write && texts > 0)) {
            auto known = quietUses_.find(quietKey_);
            if (known == quietUses_.end()) {
                // Learned by another reader, perhaps.
                if (const std::optional<bool> quiet = shared_.Find(quietKey_)) {
                    known = quietUses_.emplace(quietKey_, *quiet).first;
                }
            }
            if (known != quietUses_.end() && known->second) {
                for (std::size_t a = 0; a < use->count; ++a) {
                    if (use->arguments[a].text) {
                        MarkPrinted(f, use->arguments[a].name);
                    }
                }
                return;
            }
            learnQuiet = known == quietUses_.end();
        }
        if (!learnQuiet && !CanDecide(f, evaluation)) {
            return;
        }
        addressConsulted_ = false;
        TokenPool::Lease tokensLease(tokenPool_);
        std::vector<ccs::Token>& tokens = *tokensLease;
        Lex(source.substr(evaluation.begin, evaluation.end - evaluation.begin), evaluation.line - 1,
            false, tokens);
        uses_.Clear();
        piecesUsed_ = 0;
        steps_ = 0;
        Scope scope;
        scope.module = f;
        scope.tokens = &tokens;
        scope.followed = true;
        try {
            ItemPool::Lease outLease(itemPool_);
            std::vector<Item>& out = *outLease;
            Cursor cursor{&scope, 0, tokens.size()};
            const bool write = cursor.Word("ROM") || cursor.Word("ROMTBL");
            while (!cursor.AtEnd()) {
                Statement(cursor, out);
            }
            if (!write) {
                WalkItems(out, std::nullopt, 0);
            }
        } catch (const ExpansionTooDeep&) {
            Cursor cursor{&scope, 0, tokens.size()};
            MarkRaw(cursor);
            addressConsulted_ = true;
        }
        for (const auto& [tag, use] : uses_.All()) {
            if (use.raw || !use.interpreter) {
                raw.push_back({static_cast<std::uint32_t>(f), static_cast<std::uint32_t>(use.line),
                               use.module, use.name});
            }
        }
        if (learnQuiet) {
            // Quiet: its labels the only uses, each reached through the
            // interpreter by the bytes alone, whatever the address.
            bool quiet = !addressConsulted_ && uses_.All().size() == *labels;
            for (const auto& [tag, use] : uses_.All()) {
                quiet = quiet && use.interpreter && !use.raw;
            }
            for (std::size_t a = 0; a < use->count; ++a) {
                quiet = quiet && (!use->arguments[a].text ||
                                  PrintedMark(f, use->arguments[a].name) == kPrinted);
            }
            quietUses_.emplace(quietKey_, quiet);
            shared_.Add(quietKey_, quiet);
        }
    }

    // The printed mark of a string given whole to a command, by its text
    // (between the quotes) in the file's source; 0 when it has none.
    std::uint8_t PrintedMark(std::size_t f, std::string_view text) const {
        const FileState& state = states_[f];
        const std::uint8_t* mark = state.argumentPrinted.Find(
            static_cast<std::size_t>(text.data() - state.file->source.data()));
        return mark == nullptr ? 0 : *mark;
    }
    void MarkPrinted(std::size_t f, std::string_view text) {
        FileState& state = states_[f];
        std::uint8_t* mark = state.argumentPrinted.Find(
            static_cast<std::size_t>(text.data() - state.file->source.data()));
        if (mark != nullptr && *mark == 0) {
            *mark = kPrinted;
        }
    }

    // Whether reading a call or write can decide anything. Only the names
    // in its own text are followed, so one that names no label of the
    // project (not even in its strings, where a name is most likely a word)
    // and gives no string to a command, whose printing is marked, changes
    // nothing.
    bool CanDecide(std::size_t f, const ccs::Evaluation& evaluation) const {
        const FileState& state = states_[f];
        if (state.argumentPrinted.AnyIn(evaluation.begin, evaluation.end)) {
            return true;
        }
        const std::string_view text =
            state.file->source.substr(evaluation.begin, evaluation.end - evaluation.begin);
        for (std::size_t p = 0; p < text.size();) {
            if (!ccs::IsIdentifierChar(text[p])) {
                ++p;
                continue;
            }
            const std::size_t start = p;
            while (p < text.size() && ccs::IsIdentifierChar(text[p])) {
                ++p;
            }
            // A number, or a word of one.
            if (!ccs::IsIdentifierStart(text[start])) {
                continue;
            }
            if (labelNames_.contains(text.substr(start, p - start))) {
                return true;
            }
        }
        return false;
    }

    // "command(a, b, ..)" or "ROM[number] = command(a, b, ..)", each
    // argument a name, "module.name", a number or a string of plain printed
    // text, with spaces or tabs between the parts and nothing else.
    struct PlainUse {
        struct Argument {
            std::string_view module;
            // A name, a number's text, or a string's text between the quotes.
            std::string_view name;
            bool text = false;
        };
        static constexpr std::size_t kMostArguments = 4;
        bool write = false;
        std::string_view command;
        std::array<Argument, kMostArguments> arguments{};
        std::size_t count = 0;
    };
    static std::optional<PlainUse> MatchPlainUse(std::string_view text) {
        const char* p = text.data();
        const char* const end = text.data() + text.size();
        const auto spaces = [](const char*& at, const char* stop) {
            while (at < stop && (*at == ' ' || *at == '\t')) {
                ++at;
            }
        };
        // A word from `at`: an identifier, or a number when `number`.
        const auto word = [&spaces](const char*& at, const char* stop, bool number) {
            spaces(at, stop);
            const char* const start = at;
            if (at < stop && (number ? *at >= '0' && *at <= '9' : ccs::IsIdentifierStart(*at))) {
                while (at < stop && ccs::IsIdentifierChar(*at)) {
                    ++at;
                }
            }
            return std::string_view(start, static_cast<std::size_t>(at - start));
        };
        const auto punct = [&spaces](const char*& at, const char* stop, char c) {
            spaces(at, stop);
            if (at < stop && *at == c) {
                ++at;
                return true;
            }
            return false;
        };
        PlainUse use;
        use.command = word(p, end, false);
        if (ccs::Is(use.command, "ROM")) {
            use.write = true;
            if (!punct(p, end, '[') || word(p, end, true).empty() || !punct(p, end, ']') ||
                !punct(p, end, '=')) {
                return std::nullopt;
            }
            use.command = word(p, end, false);
        }
        if (use.command.empty() || ccs::IsKeyword(use.command) || !punct(p, end, '(')) {
            return std::nullopt;
        }
        while (!punct(p, end, ')')) {
            if (use.count == PlainUse::kMostArguments || (use.count > 0 && !punct(p, end, ','))) {
                return std::nullopt;
            }
            PlainUse::Argument& argument = use.arguments[use.count++];
            if (punct(p, end, '"')) {
                // Printed text of one character or more: fed to the
                // interpreter where it stands clean, it leaves it as clean,
                // whatever its length.
                const char* const start = p;
                while (p < end && *p != '"' && static_cast<unsigned char>(*p) < 0x80 &&
                       IsPlainPrinted(*p)) {
                    ++p;
                }
                if (p == start || p == end || *p != '"') {
                    return std::nullopt;
                }
                argument.name = std::string_view(start, static_cast<std::size_t>(p - start));
                argument.text = true;
                ++p;
                continue;
            }
            argument.name = word(p, end, false);
            if (argument.name.empty()) {
                argument.name = word(p, end, true);
            } else if (punct(p, end, '.')) {
                argument.module = argument.name;
                argument.name = word(p, end, false);
            }
            if (argument.name.empty()) {
                return std::nullopt;
            }
        }
        spaces(p, end);
        if (p != end) {
            return std::nullopt;
        }
        return use;
    }

    // The shape of a plain use in file f, as `key`: whether it writes, the
    // command, and each argument a number, a label or a define. Gives the
    // number of labels among the arguments, or nothing when the command is
    // none or an argument is neither.
    std::optional<std::size_t> QuietKey(std::size_t f, const PlainUse& use, std::string& key) {
        const Resolution command = names_.Resolve(f, {}, use.command);
        if (command.kind != Resolution::Kind::Definition) {
            return std::nullopt;
        }
        ShapeKey shape(key);
        shape.Add(use.write ? 1 : 0);
        shape.Add(command.file);
        shape.Add(command.index);
        std::size_t labels = 0;
        for (std::size_t a = 0; a < use.count; ++a) {
            const PlainUse::Argument& argument = use.arguments[a];
            if (argument.text) {
                shape.Text();
                continue;
            }
            if (!ccs::IsIdentifierStart(argument.name[0])) {
                shape.Number(argument.name);
                continue;
            }
            const Resolution found = names_.Resolve(f, argument.module, argument.name);
            if (!shape.Name(found, true)) {
                return std::nullopt;
            }
            labels += found.kind == Resolution::Kind::Labels ? 1 : 0;
        }
        return labels;
    }

    // Whether the bytes of a command's use end with a jump or the end of
    // the text.
    bool CallEndsText(std::size_t f, std::size_t begin, std::size_t end) {
        const std::string_view source = states_[f].file->source;
        TokenPool::Lease tokensLease(tokenPool_);
        std::vector<ccs::Token>& tokens = *tokensLease;
        // A use the lexer refuses has no tokens, and no end.
        Lex(source.substr(begin, end - begin), 0, false, tokens);
        evaluating_ = f;
        piecesUsed_ = 0;
        steps_ = 0;
        Scope scope;
        scope.module = f;
        scope.tokens = &tokens;
        std::vector<Item> out;
        try {
            Cursor cursor{&scope, 0, tokens.size()};
            while (!cursor.AtEnd()) {
                Statement(cursor, out);
            }
        } catch (const ExpansionTooDeep&) {
            return false;
        }
        ByteWalk walk;
        walk.Reset();
        for (const Item& item : out) {
            if (item.kind == Item::Kind::Lose) {
                walk.Lose();
            } else if (item.kind != Item::Kind::Begin && item.kind != Item::Kind::End &&
                       walk.Feed(item.kind == Item::Kind::Byte ? item.value : -1) ==
                           ByteWalk::Role::Lost) {
                walk.Lose();
            }
        }
        return walk.Ends();
    }

private:
    void Step() {
        if (++steps_ > kMaxExpansionSteps) {
            throw ExpansionTooDeep{};
        }
    }

    Use& UseOf(const char* tag, std::string_view module, std::string_view name, std::size_t line) {
        Use& use = uses_[tag];
        use.module = module;
        use.name = name;
        use.line = line;
        return use;
    }

    // Everything named from the cursor to its end is read raw, the
    // arguments named by parameters too.
    void MarkRaw(Cursor& c) {
        for (; !c.AtEnd(); ++c.pos) {
            const ccs::Token& token = c.Token();
            if (token.kind == ccs::Kind::String) {
                MarkRawInString(*c.scope, token);
                continue;
            }
            if (token.kind != ccs::Kind::Identifier) {
                continue;
            }
            const bool qualified = c.Punct('.', 1);
            if (qualified) {
                if (c.pos + 2 < c.end && c.scope->followed) {
                    const ccs::Token& name = (*c.scope->tokens)[c.pos + 2];
                    UseOf(name.text.data(), token.text, name.text, token.line).raw = true;
                }
                c.pos += 2;
                continue;
            }
            if (const Scope::Argument* argument = ArgumentOf(*c.scope, token.text)) {
                Cursor inner{argument->scope, argument->begin, argument->end};
                MarkRaw(inner);
            } else if (c.scope->followed) {
                UseOf(token.text.data(), {}, token.text, token.line).raw = true;
            }
        }
    }

    void MarkRawInString(const Scope& scope, const ccs::Token& token) {
        const std::string_view text = token.text;
        for (std::size_t open = text.find('{'); open != std::string_view::npos;
             open = text.find('{', open + 1)) {
            const std::size_t close = text.find('}', open);
            const std::size_t end = close == std::string_view::npos ? text.size() - 1 : close;
            Scope inner = scope;
            const std::vector<ccs::Token>& tokens =
                LexPiece(scope, text.substr(open + 1, end - open - 1), token.line);
            inner.tokens = &tokens;
            Cursor cursor{&inner, 0, tokens.size()};
            MarkRaw(cursor);
            if (close == std::string_view::npos) {
                return;
            }
            open = close;
        }
    }

    // The tokens of a "{..}" of a string in `scope`, all on the string's
    // line. Those of a definition's body are lexed once for all its uses.
    const std::vector<ccs::Token>& LexPiece(const Scope& scope, std::string_view text,
                                            std::size_t line) {
        if (scope.depth > 0) {
            const auto [at, added] =
                definitionPieces_.try_emplace(PieceKey{text.data(), text.size()});
            if (added) {
                Lex(text, line, true, at->second);
            }
            return at->second;
        }
        if (piecesUsed_ == pieces_.size()) {
            pieces_.emplace_back();
        }
        std::vector<ccs::Token>& tokens = pieces_[piecesUsed_++];
        Lex(text, line, true, tokens);
        return tokens;
    }

    static const Scope::Argument* ArgumentOf(const Scope& scope, std::string_view name) {
        if (scope.parameters == nullptr) {
            return nullptr;
        }
        const auto& parameters = *scope.parameters;
        const auto found = std::find(parameters.begin(), parameters.end(), name);
        if (found == parameters.end()) {
            return nullptr;
        }
        const auto index = static_cast<std::size_t>(found - parameters.begin());
        return index < scope.arguments.size() ? &scope.arguments[index] : nullptr;
    }

    // Skips to the end of an expression's tokens that the reader does not
    // follow, reading what they name as raw.
    void Unknown(Cursor& c, std::vector<Item>& out) {
        MarkRaw(c);
        out.push_back({Item::Kind::Lose});
    }

    void Statement(Cursor& c, std::vector<Item>& out) {
        Step();
        if (c.Punct('{')) {
            ++c.pos;
            while (!c.AtEnd() && !c.Punct('}')) {
                Statement(c, out);
            }
            if (c.Punct('}')) {
                ++c.pos;
            }
        } else if (c.Word("ROM") || c.Word("ROMTBL")) {
            Write(c);
        } else if (c.Word("define") || c.Word("command") || c.Word("import") ||
                   c.Word("insertbin") || c.Word("menu")) {
            Unknown(c, out);
        } else if (!c.AtEnd() && c.Token().kind == ccs::Kind::Identifier && c.Punct(':', 1)) {
            // A label inside: the bytes around it are still one stream.
            c.pos += 2;
        } else {
            Expression(c, out);
        }
    }

    // The number an expression stands for, when it is a number, a parameter
    // or a define that stands for one; nothing is read otherwise.
    std::optional<long long> TryNumber(Cursor& c) {
        if (c.AtEnd()) {
            return std::nullopt;
        }
        const ccs::Token& token = c.Token();
        if (token.kind == ccs::Kind::Number) {
            const auto value = NumberValue(token.text);
            if (value) {
                ++c.pos;
            }
            return value;
        }
        if (token.kind != ccs::Kind::Identifier || c.Punct('(', 1) || c.Punct('.', 1)) {
            return std::nullopt;
        }
        std::optional<long long> value;
        if (const Scope::Argument* argument = ArgumentOf(*c.scope, token.text)) {
            Cursor inner{argument->scope, argument->begin, argument->end};
            value = TryNumber(inner);
            value = inner.AtEnd() ? value : std::nullopt;
        } else {
            const Resolution resolution = names_.Resolve(c.scope->module, {}, token.text);
            if (resolution.kind != Resolution::Kind::Definition) {
                return std::nullopt;
            }
            const ccs::Definition& definition =
                states_[resolution.file].outline.definitions[resolution.index];
            if (definition.kind != ccs::Definition::Kind::Define ||
                c.scope->depth >= kMaxExpansionDepth) {
                return std::nullopt;
            }
            Scope scope;
            scope.module = resolution.file;
            scope.tokens = &DefinitionTokens(resolution.file, resolution.index);
            scope.depth = c.scope->depth + 1;
            Cursor inner{&scope, 0, scope.tokens->size()};
            value = TryNumber(inner);
            value = inner.AtEnd() ? value : std::nullopt;
        }
        if (value) {
            ++c.pos;
        }
        return value;
    }

    // The value of an expression as a number; what it names otherwise is
    // read raw.
    std::optional<long long> NumberOf(Cursor& c) {
        if (const auto value = TryNumber(c)) {
            return value;
        }
        ItemPool::Lease outLease(itemPool_);
        std::vector<Item>& out = *outLease;
        Expression(c, out);
        MarkPointersRaw(out);
        return std::nullopt;
    }

    // ROM[address] = value, ROMTBL[base, size, index] = value.
    void Write(Cursor& c) {
        const bool table = c.Word("ROMTBL");
        ++c.pos;
        // The first three parts of the address; more only counted.
        std::array<std::optional<long long>, 3> address{};
        std::size_t parts = 0;
        if (c.Punct('[')) {
            ++c.pos;
            while (!c.AtEnd() && !c.Punct(']')) {
                if (c.Punct(',')) {
                    ++c.pos;
                    continue;
                }
                const std::optional<long long> part = NumberOf(c);
                if (parts < address.size()) {
                    address[parts] = part;
                }
                ++parts;
            }
            ++c.pos;
        }
        if (c.Punct('=')) {
            ++c.pos;
        }
        ItemPool::Lease valueLease(itemPool_);
        std::vector<Item>& value = *valueLease;
        if (!c.AtEnd()) {
            Expression(c, value);
        }
        std::optional<std::uint32_t> at;
        std::uint32_t record = 0;
        // Numbers are at most 0xFFFFFFFF, so the sum is exact in 64 bits;
        // an address beyond the ROM is in no site.
        if (!table && parts == 1 && address[0]) {
            at = static_cast<std::uint32_t>(*address[0]);
        } else if (table && parts == 3 && address[0] && address[1]) {
            // A table's entry: of an unknown index, any entry, so the site
            // must be a table of records of that size.
            const long long index = address[2].value_or(0);
            const long long room = 0xFFFFFFFFLL - *address[0];
            if (index == 0 || *address[1] <= room / index) {
                at = static_cast<std::uint32_t>(*address[0] + *address[1] * index);
            }
            record = address[2] ? 0 : static_cast<std::uint32_t>(*address[1]);
        }
        WalkItems(value, at, record);
    }

    // The bytes put out, read as the interpreter reads them: a label's
    // address filling a text pointer of a code reaches it through the
    // interpreter; one written into the ROM where the game hands it to the
    // interpreter too; anything else is raw.
    void WalkItems(const std::vector<Item>& items, std::optional<std::uint32_t> address,
                   std::uint32_t record) {
        ByteWalk walk;
        walk.Reset();
        std::uint32_t offset = 0;
        for (std::size_t i = 0; i < items.size();) {
            const Item& item = items[i];
            if (item.kind == Item::Kind::Begin || item.kind == Item::Kind::End) {
                if (item.kind == Item::Kind::Begin) {
                    // Marked by String(), so there; each is this call's own.
                    std::uint8_t& printed =
                        *states_[evaluating_].argumentPrinted.Find(static_cast<std::size_t>(
                            item.tag - states_[evaluating_].file->source.data()));
                    if (address || !walk.Clean()) {
                        printed = kNotPrinted;
                    } else if (printed == 0) {
                        printed = kPrinted;
                    }
                }
                ++i;
                continue;
            }
            if (item.kind != Item::Kind::Pointer) {
                if (item.kind == Item::Kind::Lose) {
                    walk.Lose();
                    address.reset();
                } else if (walk.Feed(item.kind == Item::Kind::Byte ? item.value : -1) ==
                           ByteWalk::Role::Lost) {
                    walk.Lose();
                }
                ++offset;
                ++i;
                continue;
            }
            // A run of the bytes of one address.
            std::size_t j = i;
            bool whole = true;
            bool lost = false;
            char first = 0;
            while (j < items.size() && items[j].kind == Item::Kind::Pointer &&
                   items[j].tag == item.tag && (j == i || items[j].part > items[j - 1].part)) {
                char slot = 0;
                const ByteWalk::Role role = lost ? ByteWalk::Role::Lost : walk.Feed(-1, &slot);
                if (role == ByteWalk::Role::Lost) {
                    lost = true;
                }
                if (j == i) {
                    first = role == ByteWalk::Role::Argument ? slot : 0;
                } else if (role != ByteWalk::Role::Argument || slot != 't') {
                    whole = false;
                }
                ++j;
            }
            const bool complete = j - i == 4 && item.part == 0;
            bool interpreter = complete && first == 'T' && whole && !lost;
            if (!interpreter && address) {
                addressConsulted_ = true;
                interpreter = true;
                for (std::size_t k = i; k < j; ++k) {
                    const auto site =
                        FindPointerSite(*address + offset + static_cast<std::uint32_t>(k - i));
                    interpreter = interpreter && site && site->use == PointerSiteUse::Interpreter &&
                                  (record == 0 || site->recordSize == record);
                }
            }
            if (lost) {
                walk.Lose();
            }
            if (item.tag != nullptr) {
                Use& use = uses_[item.tag];
                (interpreter ? use.interpreter : use.raw) = true;
            }
            offset += static_cast<std::uint32_t>(j - i);
            i = j;
        }
    }

    void Expression(Cursor& c, std::vector<Item>& out) {
        Step();
        if (c.AtEnd()) {
            return;
        }
        if (c.Word("if")) {
            ++c.pos;
            ItemPool::Lease conditionLease(itemPool_);
            std::vector<Item>& condition = *conditionLease;
            Expression(c, condition);
            MarkPointersRaw(condition);
            out.push_back({Item::Kind::Lose});
            Expression(c, out);
            out.push_back({Item::Kind::Lose});
            if (c.Word("else")) {
                ++c.pos;
                Expression(c, out);
                out.push_back({Item::Kind::Lose});
            }
            return;
        }
        if (c.Word("menu")) {
            Unknown(c, out);
            return;
        }
        if (c.Punct('{')) {
            Statement(c, out);
            return;
        }
        int size = c.Word("byte") ? 1 : c.Word("short") ? 2 : c.Word("long") ? 4 : 0;
        if (size > 0) {
            ++c.pos;
            std::optional<long long> index;
            bool indexed = false;
            if (c.Punct('[')) {
                ++c.pos;
                indexed = true;
                index = NumberOf(c);
                if (c.Punct(']')) {
                    ++c.pos;
                }
            }
            const auto number = TryNumber(c);
            ItemPool::Lease valueLease(itemPool_);
            std::vector<Item>& value = *valueLease;
            if (!number) {
                Expression(c, value);
            }
            // "short [1] x" takes x's bytes 2 and 3.
            const long long first = indexed ? (index ? *index * size : -1) : 0;
            for (int b = 0; b < size; ++b) {
                if (number && first >= 0) {
                    out.push_back({Item::Kind::Byte, 0,
                                   static_cast<int>((*number >> (8 * (first + b))) & 0xFF)});
                    continue;
                }
                const auto part = static_cast<std::size_t>(first + b);
                if (first >= 0 && value.size() == 4 && value[part].kind == Item::Kind::Pointer &&
                    part < 4) {
                    out.push_back(value[part]);
                } else {
                    out.push_back({Item::Kind::Unknown});
                }
            }
            if (!(value.size() == 4 && first >= 0)) {
                MarkPointersRaw(value);
            }
            return;
        }
        Factor(c, out);
        if (c.Word("and") || c.Word("or")) {
            ++c.pos;
            MarkPointersRaw(out);
            out.push_back({Item::Kind::Lose});
            ItemPool::Lease otherLease(itemPool_);
            std::vector<Item>& other = *otherLease;
            Expression(c, other);
            MarkPointersRaw(other);
        }
    }

    void MarkPointersRaw(const std::vector<Item>& items) {
        for (const Item& item : items) {
            if (item.kind == Item::Kind::Pointer && item.tag != nullptr) {
                uses_[item.tag].raw = true;
            }
        }
    }

    void Factor(Cursor& c, std::vector<Item>& out) {
        if (c.Word("flag") || c.Word("not")) {
            ++c.pos;
            ItemPool::Lease operandLease(itemPool_);
            std::vector<Item>& operand = *operandLease;
            Factor(c, operand);
            MarkPointersRaw(operand);
            out.push_back({Item::Kind::Lose});
        } else if (c.Punct('(')) {
            ++c.pos;
            Expression(c, out);
            if (c.Punct(')')) {
                ++c.pos;
            }
        } else {
            Primary(c, out);
        }
    }

    // The ranges of a call's arguments, from its "(" to behind its ")",
    // into `arguments` when given.
    void Arguments(Cursor& c, std::vector<Scope::Argument>* arguments = nullptr) {
        std::size_t count = 0;
        const auto add = [&](std::size_t begin, std::size_t end) {
            ++count;
            if (arguments != nullptr) {
                arguments->push_back({c.scope, begin, end});
            }
        };
        ++c.pos; // "("
        std::size_t begin = c.pos;
        int depth = 0;
        for (; !c.AtEnd(); ++c.pos) {
            if (c.Punct('(') || c.Punct('[') || c.Punct('{')) {
                ++depth;
            } else if (c.Punct(')') || c.Punct(']') || c.Punct('}')) {
                if (depth == 0) {
                    break;
                }
                --depth;
            } else if (c.Punct(',') && depth == 0) {
                add(begin, c.pos);
                begin = c.pos + 1;
            }
        }
        if (c.pos > begin || count > 0) {
            add(begin, c.pos);
        }
        if (c.Punct(')')) {
            ++c.pos;
        }
    }

    void Primary(Cursor& c, std::vector<Item>& out) {
        Step();
        const ccs::Token& token = c.Token();
        if (token.kind == ccs::Kind::Number) {
            ++c.pos;
            out.push_back({Item::Kind::Lose});
            return;
        }
        if (token.kind == ccs::Kind::String) {
            ++c.pos;
            String(*c.scope, token, out);
            return;
        }
        if (token.kind != ccs::Kind::Identifier) {
            ++c.pos;
            out.push_back({Item::Kind::Lose});
            return;
        }
        std::string_view module;
        const ccs::Token* name = &token;
        if (c.Punct('.', 1) && c.pos + 2 < c.end) {
            module = token.text;
            name = &(*c.scope->tokens)[c.pos + 2];
            c.pos += 3;
        } else {
            ++c.pos;
        }
        if (module.empty()) {
            if (const Scope::Argument* argument = ArgumentOf(*c.scope, name->text)) {
                if (c.Punct('(')) {
                    Arguments(c);
                }
                Cursor inner{argument->scope, argument->begin, argument->end};
                while (!inner.AtEnd()) {
                    Statement(inner, out);
                }
                return;
            }
        }
        const Resolution resolution = names_.Resolve(c.scope->module, module, name->text);
        if (resolution.kind == Resolution::Kind::Labels) {
            if (c.Punct('(')) {
                const std::size_t from = c.pos;
                Arguments(c);
                Cursor rest{c.scope, from, c.pos};
                MarkRaw(rest);
            }
            const char* tag = nullptr;
            if (c.scope->followed) {
                tag = name->text.data();
                UseOf(tag, module, name->text, name->line);
            }
            for (std::uint8_t b = 0; b < 4; ++b) {
                out.push_back({Item::Kind::Pointer, b, 0, tag});
            }
            return;
        }
        if (resolution.kind != Resolution::Kind::Definition && module.empty() &&
            name->text == "e" && c.Punct('(')) {
            // CoilSnake's "e(label)", declared in each file it writes as
            // the label's four-byte address.
            ArgumentPool::Lease argumentsLease(argumentPool_);
            std::vector<Scope::Argument>& arguments = *argumentsLease;
            Arguments(c, &arguments);
            ItemPool::Lease valueLease(itemPool_);
            std::vector<Item>& value = *valueLease;
            for (const Scope::Argument& argument : arguments) {
                Cursor inner{argument.scope, argument.begin, argument.end};
                while (!inner.AtEnd()) {
                    Statement(inner, value);
                }
            }
            if (arguments.size() == 1 && value.size() == 4) {
                out.insert(out.end(), value.begin(), value.end());
            } else {
                MarkPointersRaw(value);
                out.push_back({Item::Kind::Lose});
            }
            return;
        }
        if (resolution.kind != Resolution::Kind::Definition) {
            // Not known here: what it is given is read raw.
            if (c.scope->followed && labelNames_.contains(name->text)) {
                UseOf(name->text.data(), module, name->text, name->line).raw = true;
            }
            if (c.Punct('(')) {
                const std::size_t from = c.pos;
                Arguments(c);
                Cursor rest{c.scope, from, c.pos};
                MarkRaw(rest);
            }
            out.push_back({Item::Kind::Lose});
            return;
        }
        const ccs::Definition& definition =
            states_[resolution.file].outline.definitions[resolution.index];
        Scope scope;
        scope.module = resolution.file;
        scope.tokens = &DefinitionTokens(resolution.file, resolution.index);
        scope.depth = c.scope->depth + 1;
        if (scope.depth > kMaxExpansionDepth) {
            throw ExpansionTooDeep{};
        }
        ArgumentPool::Lease argumentsLease(argumentPool_);
        if (definition.kind == ccs::Definition::Kind::Command) {
            scope.parameters = &definition.parameters;
            if (c.Punct('(')) {
                Arguments(c, &*argumentsLease);
                scope.arguments = *argumentsLease;
            }
            if (scope.arguments.size() != definition.parameters.size()) {
                // The compiler refuses such a call.
                for (const Scope::Argument& argument : scope.arguments) {
                    Cursor inner{argument.scope, argument.begin, argument.end};
                    MarkRaw(inner);
                }
                out.push_back({Item::Kind::Lose});
                return;
            }
        }
        ExpandBody(resolution, scope, out);
    }

    // ---------------------------------------------------------------------
    // A use whose arguments are each a number, a label or a define comes out
    // the same for every use of that shape but for the labels' names: the
    // first such use is expanded and kept as a pattern, the others are
    // filled in from it. A real project uses a handful of commands thousands
    // of times this way ("goto(label)", "yes_no(a, b)").

    // The key of a use's shape, written into `key`: numbers as their bytes,
    // then each argument a number (by its text), a label (followed or not)
    // or a define (which one).
    class ShapeKey {
    public:
        explicit ShapeKey(std::string& key) : key_(key) { key_.clear(); }
        void Add(std::size_t number) {
            key_.append(reinterpret_cast<const char*>(&number), sizeof number);
        }
        void Number(std::string_view text) {
            key_ += 'n';
            Add(text.size());
            key_ += text;
        }
        // A string of plain printed text, whatever its text.
        void Text() { key_ += 's'; }
        // An argument that is a name, as it resolves: false when it is
        // neither a label nor a define.
        bool Name(const Resolution& found, bool followed) {
            if (found.kind == Resolution::Kind::Labels) {
                key_ += followed ? 'L' : 'l';
                return true;
            }
            if (found.kind == Resolution::Kind::Definition) {
                key_ += 'd';
                Add(found.file);
                Add(found.index);
                return true;
            }
            return false;
        }

    private:
        std::string& key_;
    };

    // One argument of a use, as far as the pattern goes.
    struct PatternArgument {
        // The label's name (its last token, and its module), or nothing.
        const ccs::Token* label = nullptr;
        std::string_view module;
        bool followed = false;
    };

    struct Pattern {
        // The items put out; a pointer's `value` is the argument it names.
        std::vector<Item> items;
        // The uses marked, in order: which argument, and how.
        struct Mark {
            std::size_t argument;
            bool named;
            bool interpreter;
            bool raw;
        };
        std::vector<Mark> marks;
        std::size_t steps = 0;
    };

    // The key of a use's shape, or false when its arguments are not all
    // numbers, labels and defines (each named by one name on one line).
    bool PatternKey(const Resolution& resolution, const Scope& scope, std::string& key,
                    std::vector<PatternArgument>& arguments) {
        arguments.clear();
        ShapeKey shape(key);
        shape.Add(resolution.file);
        shape.Add(resolution.index);
        shape.Add(static_cast<std::size_t>(scope.depth));
        for (const Scope::Argument& argument : scope.arguments) {
            const std::vector<ccs::Token>& tokens = *argument.scope->tokens;
            const std::size_t length = argument.end - argument.begin;
            const ccs::Token& first = tokens[argument.begin];
            if (length == 1 && first.kind == ccs::Kind::Number) {
                shape.Number(first.text);
                arguments.push_back({});
                continue;
            }
            const bool qualified = length == 3 && first.kind == ccs::Kind::Identifier &&
                                   tokens[argument.begin + 1].kind == ccs::Kind::Punct &&
                                   tokens[argument.begin + 1].text == "." &&
                                   tokens[argument.begin + 2].kind == ccs::Kind::Identifier &&
                                   tokens[argument.begin + 2].line == first.line;
            if (!(length == 1 && first.kind == ccs::Kind::Identifier) && !qualified) {
                return false;
            }
            const ccs::Token& name = tokens[argument.end - 1];
            const std::string_view module = qualified ? first.text : std::string_view{};
            if (!qualified && ArgumentOf(*argument.scope, name.text) != nullptr) {
                return false;
            }
            const Resolution found = names_.Resolve(argument.scope->module, module, name.text);
            if (!shape.Name(found, argument.scope->followed)) {
                return false;
            }
            if (found.kind == Resolution::Kind::Labels) {
                arguments.push_back({&name, module, argument.scope->followed});
            } else {
                arguments.push_back({});
            }
        }
        return true;
    }

    void ExpandBody(const Resolution& resolution, const Scope& scope, std::vector<Item>& out) {
        std::string& key = patternKey_;
        std::vector<PatternArgument>& arguments = patternArguments_;
        if (!PatternKey(resolution, scope, key, arguments)) {
            Cursor body{&scope, 0, scope.tokens->size()};
            while (!body.AtEnd()) {
                Statement(body, out);
            }
            return;
        }
        // A pattern's pointer names its argument, or -1 for a label that
        // is not followed.
        const auto tagOf = [&](int k) {
            const auto at = static_cast<std::size_t>(k);
            return k >= 0 && arguments[at].label != nullptr && arguments[at].followed
                       ? arguments[at].label->text.data()
                       : nullptr;
        };
        if (const auto known = patterns_.find(key);
            known != patterns_.end() && steps_ + known->second.steps <= kMaxExpansionSteps) {
            const Pattern& pattern = known->second;
            steps_ += pattern.steps;
            for (const Item& item : pattern.items) {
                if (item.kind == Item::Kind::Pointer) {
                    out.push_back({Item::Kind::Pointer, item.part, 0, tagOf(item.value)});
                } else {
                    out.push_back(item);
                }
            }
            for (const Pattern::Mark& mark : pattern.marks) {
                const PatternArgument& argument = arguments[mark.argument];
                Use& use = mark.named ? UseOf(argument.label->text.data(), argument.module,
                                              argument.label->text, argument.label->line)
                                      : uses_[argument.label->text.data()];
                use.interpreter = use.interpreter || mark.interpreter;
                use.raw = use.raw || mark.raw;
            }
            return;
        }
        // Expanded with a list of uses of its own, merged into the
        // evaluation's afterwards in the order they came.
        const std::string shape = key;
        const std::vector<PatternArgument> given = arguments;
        UseList outer = std::move(uses_);
        uses_.Clear();
        const std::size_t from = out.size();
        const std::size_t stepsBefore = steps_;
        try {
            Cursor body{&scope, 0, scope.tokens->size()};
            while (!body.AtEnd()) {
                Statement(body, out);
            }
        } catch (...) {
            MergeUses(outer);
            throw;
        }
        Pattern pattern;
        pattern.steps = steps_ - stepsBefore;
        bool kept = patterns_.size() < kMostPatterns;
        const auto argumentOf = [&](const char* tag) -> std::optional<std::size_t> {
            for (std::size_t k = 0; k < given.size(); ++k) {
                if (given[k].label != nullptr && given[k].followed &&
                    given[k].label->text.data() == tag) {
                    return k;
                }
            }
            return std::nullopt;
        };
        for (std::size_t i = from; kept && i < out.size(); ++i) {
            Item item = out[i];
            if (item.kind == Item::Kind::Pointer && item.tag != nullptr) {
                const auto k = argumentOf(item.tag);
                kept = k.has_value();
                item.value = static_cast<int>(k.value_or(0));
                item.tag = nullptr;
            } else if (item.kind == Item::Kind::Pointer) {
                item.value = -1;
            } else if (item.kind == Item::Kind::Begin || item.kind == Item::Kind::End) {
                kept = false;
            }
            pattern.items.push_back(item);
        }
        for (const auto& [tag, use] : uses_.All()) {
            const auto k = argumentOf(tag);
            kept = kept && k.has_value();
            if (kept) {
                pattern.marks.push_back({*k, !use.name.empty(), use.interpreter, use.raw});
            }
        }
        MergeUses(outer);
        if (kept) {
            patterns_.emplace(shape, std::move(pattern));
        }
    }

    // Adds the uses of `uses_` to `outer` as the expansion would have marked
    // them there, and makes `outer` the list again.
    void MergeUses(UseList& outer) {
        for (const auto& [tag, use] : uses_.All()) {
            Use& into = outer[tag];
            if (!use.name.empty()) {
                into.module = use.module;
                into.name = use.name;
                into.line = use.line;
            }
            into.interpreter = into.interpreter || use.interpreter;
            into.raw = into.raw || use.raw;
        }
        uses_ = std::move(outer);
    }

    // The tokens of a definition's value or body, lexed when first needed.
    const std::vector<ccs::Token>& DefinitionTokens(std::size_t file, std::size_t index) {
        const auto [at, added] = definitionTokens_.try_emplace((std::uint64_t{file} << 32) | index);
        if (added) {
            const FileState& state = states_[file];
            const ccs::Definition& definition = state.outline.definitions[index];
            Lex(state.file->source.substr(definition.begin, definition.end - definition.begin),
                definition.line - 1, false, at->second);
        }
        return at->second;
    }

    // The bytes of a string: its characters, its bracket groups and what
    // the expressions in its "{..}" put out.
    void String(const Scope& scope, const ccs::Token& token, std::vector<Item>& out) {
        const std::string_view text = token.text;
        const std::size_t open = text.find('"');
        if (!token.plain && text[0] == '"') {
            // Escapes: the bytes are not followed.
            MarkRawInString(scope, token);
            out.push_back({Item::Kind::Lose});
            return;
        }
        if (text[0] != '"') {
            // "!"/"~" strings: raw text of their own.
            MarkRawInString(scope, token);
            out.push_back({Item::Kind::Lose});
            return;
        }
        const std::string_view content = text.substr(open + 1, text.size() - open - 2);
        const FileState& file = states_[evaluating_];
        const bool argument = scope.followed && !file.argumentAt.empty() &&
                              file.argumentPrinted.contains(static_cast<std::size_t>(
                                  content.data() - file.file->source.data()));
        if (argument) {
            out.push_back({Item::Kind::Begin, 0, 0, content.data()});
        }
        const auto brace = [&](std::size_t at) {
            const std::size_t close = content.find('}', at);
            const std::size_t end = close == std::string_view::npos ? content.size() : close;
            const std::vector<ccs::Token>& tokens =
                LexPiece(scope, content.substr(at + 1, end - at - 1), token.line);
            Scope inner = scope;
            inner.tokens = &tokens;
            Cursor cursor{&inner, 0, tokens.size()};
            while (!cursor.AtEnd()) {
                Statement(cursor, out);
            }
            return close == std::string_view::npos ? content.size() : close + 1;
        };
        for (std::size_t p = 0; p < content.size();) {
            const char ch = content[p];
            if (ch == '{') {
                p = brace(p);
            } else if (ch == '[') {
                ++p;
                while (p < content.size() && content[p] != ']') {
                    if (content[p] == '{') {
                        p = brace(p);
                    } else if (p + 1 < content.size() && HexValue(content[p]) >= 0 &&
                               HexValue(content[p + 1]) >= 0) {
                        out.push_back({Item::Kind::Byte, 0,
                                       HexValue(content[p]) * 16 + HexValue(content[p + 1])});
                        p += 2;
                    } else {
                        if (content[p] != ' ' && content[p] != '\t') {
                            out.push_back({Item::Kind::Lose});
                        }
                        ++p;
                    }
                }
                ++p;
            } else if (ch == '/' || ch == '|') {
                out.push_back({Item::Kind::Byte, 0, 0x10});
                out.push_back({Item::Kind::Byte, 0, ch == '/' ? 0x05 : 0x0F});
                ++p;
            } else {
                out.push_back({Item::Kind::Byte, 0, CharacterByte(ch)});
                ++p;
            }
        }
        if (argument) {
            out.push_back({Item::Kind::End, 0, 0, content.data()});
        }
    }

    std::vector<FileState>& states_;
    const LabelNames& labelNames_;
    Names names_;
    // Patterns of uses by their shape; past this many, no more are kept.
    static constexpr std::size_t kMostPatterns = 4096;
    std::unordered_map<std::string, Pattern> patterns_;
    // By the shape of a plain use: whether it is quiet (see Evaluate()).
    // Learned here, and learned by all readers.
    std::unordered_map<std::string, bool> quietUses_;
    QuietUses& shared_;
    std::string quietKey_;
    // Whether the bytes written were looked up at their address.
    bool addressConsulted_ = false;
    std::string patternKey_;
    std::vector<PatternArgument> patternArguments_;
    // While expanding one call or write: each followed name's uses.
    UseList uses_;
    using TokenPool = BufferPool<ccs::Token>;
    using ItemPool = BufferPool<Item>;
    using ArgumentPool = BufferPool<Scope::Argument>;
    TokenPool tokenPool_;
    ItemPool itemPool_;
    ArgumentPool argumentPool_;
    // By file and index.
    std::unordered_map<std::uint64_t, std::vector<ccs::Token>> definitionTokens_;
    // The "{..}" pieces of the strings being expanded, lexed into buffers
    // kept from one expansion to the next; those of definitions' bodies
    // for good, by where they stand.
    std::deque<std::vector<ccs::Token>> pieces_;
    std::size_t piecesUsed_ = 0;
    struct PieceKey {
        const char* at;
        std::size_t size;
        bool operator==(const PieceKey&) const = default;
    };
    struct PieceKeyHash {
        std::size_t operator()(const PieceKey& key) const {
            return std::hash<const char*>()(key.at) ^ key.size;
        }
    };
    std::unordered_map<PieceKey, std::vector<ccs::Token>, PieceKeyHash> definitionPieces_;
    std::size_t steps_ = 0;
    std::size_t evaluating_ = 0;
};

class ProjectReader {
public:
    ProjectReader(const std::vector<ProjectFile>& files, const ReadOptions& options)
        : fileCount_(files.size()), options_(options) {
        result_.files.resize(files.size());
        for (const StandardModule& module : StandardLibraryModules()) {
            library_.push_back({std::string(module.name) + ".ccs", module.source});
        }
        states_.resize(files.size() + library_.size());
        // Each file's outline by itself, the files spread over the cores.
        ForEachIndexInParallel(states_.size(), [&](std::size_t i) {
            FileState& state = states_[i];
            const ProjectFile& file = i < fileCount_ ? files[i] : library_[i - fileCount_];
            state.file = &file;
            state.module = ccs::ModuleName(file.name);
            try {
                state.outline = ccs::ReadOutline(file.source);
            } catch (const CcsError& error) {
                if (i < fileCount_) {
                    FileDialogue& out = result_.files[i];
                    out.failed = true;
                    out.errorLine = error.line();
                    out.error = error.what();
                }
                state.unreadable = true;
            }
        });
        for (std::size_t i = 0; i < states_.size(); ++i) {
            FileState& state = states_[i];
            if (state.unreadable) {
                continue;
            }
            const std::string_view source = state.file->source;
            const auto& labels = state.outline.labels;
            // The names the project's files define as labels: a name that
            // is none of them cannot decide anything.
            if (i < fileCount_) {
                for (const ccs::Label& label : labels) {
                    labelNames_.Add(label.Name(source));
                }
            }
            state.labelIndex.Build(source, labels, state.sameName);
            state.firstRaw.assign(labels.size(), kNoIndex);
            const auto& definitions = state.outline.definitions;
            for (std::size_t d = 0; d < definitions.size(); ++d) {
                const std::string_view name = definitions[d].name;
                *state.definitions.TryEmplace(name, NameHash(name)).first =
                    static_cast<std::uint32_t>(d);
            }
            state.zeroLine.assign(labels.size(), 0);
            state.stringEnds.assign(state.outline.strings.size(), false);
        }
        labelNames_.Seal();
        for (std::size_t i = 0; i < fileCount_; ++i) {
            result_.files[i].name = files[i].name;
        }
    }

    ProjectDialogue Read() {
        Modules modules(states_);
        modules_ = &modules;
        // Whom each module sees: its imports, then the standard library.
        for (std::size_t f = 0; f < states_.size(); ++f) {
            FileState& state = states_[f];
            std::vector<std::size_t> imports;
            const auto add = [&](std::string_view module) {
                const auto found = modules.Find(module);
                if (found && *found != f &&
                    std::find(imports.begin(), imports.end(), *found) == imports.end()) {
                    imports.push_back(*found);
                }
            };
            for (const std::string_view module : state.outline.imports) {
                add(module);
            }
            for (const StandardModule& module : StandardLibraryModules()) {
                add(module.name);
            }
            state.imports = std::move(imports);
        }
        modules.IndexImports();
        names_.emplace(states_, modules);
        ReadCalls();
        for (std::size_t f = 0; f < fileCount_; ++f) {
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
        for (std::size_t f = 0; f < fileCount_; ++f) {
            if (states_[f].unreadable || result_.files[f].failed) {
                CollectUnreadableReferences(f);
            }
            if (!states_[f].unreadable) {
                CollectOutlineReferences(f);
            }
        }
        Decide();
        return std::move(result_);
    }

private:
    // Reads every call and write of the files, in pieces spread over the
    // cores; the names they read raw are then taken in the files' order.
    void ReadCalls() {
        struct Piece {
            std::uint32_t file;
            std::uint32_t first;
            std::uint32_t last;
        };
        std::vector<Piece> pieces;
        for (std::size_t f = 0; f < fileCount_; ++f) {
            if (states_[f].unreadable) {
                continue;
            }
            FindArguments(f);
            const std::size_t count = states_[f].outline.evaluations.size();
            for (std::size_t first = 0; first < count; first += kCallsInPiece) {
                pieces.push_back(
                    {static_cast<std::uint32_t>(f), static_cast<std::uint32_t>(first),
                     static_cast<std::uint32_t>(std::min(count, first + kCallsInPiece))});
            }
        }
        commandReaders_.push_back(
            std::make_unique<CommandReader>(states_, labelNames_, *modules_, quietUses_));
        std::vector<CommandReader*> idle{commandReaders_.front().get()};
        std::mutex readers;
        std::vector<std::vector<RawUse>> raw(pieces.size());
        ForEachIndexInParallel(pieces.size(), [&](std::size_t i) {
            CommandReader* reader = nullptr;
            {
                const std::lock_guard<std::mutex> lock(readers);
                if (idle.empty()) {
                    commandReaders_.push_back(std::make_unique<CommandReader>(
                        states_, labelNames_, *modules_, quietUses_));
                    idle.push_back(commandReaders_.back().get());
                }
                reader = idle.back();
                idle.pop_back();
            }
            const Piece& piece = pieces[i];
            const auto& evaluations = states_[piece.file].outline.evaluations;
            for (std::size_t e = piece.first; e < piece.last; ++e) {
                if (evaluations[e].sameAs == ccs::Evaluation{}.sameAs) {
                    reader->Evaluate(piece.file, evaluations[e], raw[i]);
                }
            }
            const std::lock_guard<std::mutex> lock(readers);
            idle.push_back(reader);
        });
        for (const std::vector<RawUse>& uses : raw) {
            for (const RawUse& use : uses) {
                RawName(use.file, use.line, use.module, use.name);
            }
        }
    }

    // A name used raw at file:line: the labels it stands for are reached
    // raw; when it cannot be resolved, every label of that name is.
    void RawName(std::size_t f, std::size_t line, std::string_view module, std::string_view name,
                 std::optional<std::size_t> scope = std::nullopt) {
        const Resolution resolution = names_->Resolve(scope.value_or(f), module, name);
        switch (resolution.kind) {
        case Resolution::Kind::Definition:
            return;
        case Resolution::Kind::Labels:
            for (std::size_t l = resolution.index; l != kNoIndex;
                 l = states_[resolution.file].NextOfName(l)) {
                ReachedRaw({resolution.file, l}, f, line, false);
            }
            return;
        case Resolution::Kind::Unresolved:
        case Resolution::Kind::Ambiguous:
            break;
        }
        if (!labelNames_.contains(name)) {
            return;
        }
        const auto only = module.empty() ? std::nullopt : names_->Module(module);
        for (std::size_t g = 0; g < fileCount_; ++g) {
            if (only && g != *only) {
                continue;
            }
            const FileState& state = states_[g];
            for (std::size_t l = state.FirstLabel(name); l != kNoIndex; l = state.NextOfName(l)) {
                ReachedRaw({g, l}, f, line, true);
            }
        }
    }

    // The first raw reference to a label decides why it stays; later ones
    // are not kept.
    void ReachedRaw(Target target, std::size_t f, std::size_t line, bool unresolved) {
        std::uint32_t& first = states_[target.file].firstRaw[target.label];
        if (first == kNoIndex) {
            first = static_cast<std::uint32_t>(rawReferences_.size());
            rawReferences_.push_back(
                {static_cast<std::uint32_t>(f), static_cast<std::uint32_t>(line), unresolved});
        }
    }

    // A file that cannot be read may still name labels: every name and
    // "module.label" in it, wherever it stands, counts as raw. Its bare
    // names are looked up in the modules it seems to import; one that is
    // found nowhere counts for every label of that name.
    void CollectUnreadableReferences(std::size_t f) {
        const std::string_view source = states_[f].file->source;
        struct Found {
            std::string_view module;
            std::string_view name;
            std::size_t line;
        };
        std::vector<Found> found;
        std::unordered_set<std::string_view> seen;
        std::unordered_set<std::string_view> own;
        std::vector<std::size_t> imports;
        bool importing = false;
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
            std::string_view module;
            std::string_view name = source.substr(start, p - start);
            if (p + 1 < source.size() && source[p] == '.' &&
                ccs::IsIdentifierStart(source[p + 1])) {
                module = name;
                const std::size_t after = ++p;
                while (p < source.size() && ccs::IsIdentifierChar(source[p])) {
                    ++p;
                }
                name = source.substr(after, p - after);
            }
            if (importing) {
                // "import x" or "import "dir/x.ccs"": the last word before
                // the extension names the module.
                if (const auto imported = names_->Module(module.empty() ? name : module)) {
                    imports.push_back(*imported);
                }
            }
            importing = module.empty() && name == "import";
            const std::size_t behind = source.find_first_not_of(" \t", p);
            if (module.empty() && behind != std::string_view::npos && source[behind] == ':') {
                own.insert(name);
            }
            if (labelNames_.contains(name) && seen.insert(source.substr(start, p - start)).second) {
                found.push_back({module, name, line});
            }
        }
        for (const Found& name : found) {
            if (!name.module.empty()) {
                RawName(f, name.line, name.module, name.name);
                continue;
            }
            if (own.contains(name.name)) {
                // Its own labels stay anyway.
                continue;
            }
            bool resolved = false;
            for (const std::size_t i : imports) {
                const Resolution resolution = names_->Resolve(i, {}, name.name);
                if (resolution.kind == Resolution::Kind::Labels && resolution.file == i) {
                    RawName(f, name.line, {}, name.name, i);
                    resolved = true;
                }
            }
            if (!resolved) {
                RawName(f, name.line, {}, name.name);
            }
        }
    }

    // Where each string given whole to a command stands in the call that is
    // read for it (the first of calls of the same text).
    void FindArguments(std::size_t f) {
        FileState& state = states_[f];
        const auto& evaluations = state.outline.evaluations;
        for (const ccs::OutlineString& string : state.outline.strings) {
            if (!string.argument) {
                continue;
            }
            const std::size_t at = string.string.begin;
            auto found = std::upper_bound(
                evaluations.begin(), evaluations.end(), at,
                [](std::size_t offset, const ccs::Evaluation& e) { return offset < e.begin; });
            if (found == evaluations.begin()) {
                continue;
            }
            const ccs::Evaluation& evaluation = *--found;
            if (at >= evaluation.end) {
                continue;
            }
            const std::size_t first = evaluation.sameAs == ccs::Evaluation{}.sameAs
                                          ? evaluation.begin
                                          : evaluations[evaluation.sameAs].begin;
            const std::size_t in = at - evaluation.begin + first;
            state.argumentAt.emplace(at, static_cast<std::uint32_t>(in));
            state.argumentPrinted.emplace(in, 0);
        }
        state.argumentAt.Seal();
        state.argumentPrinted.Seal();
    }

    void CollectOutlineReferences(std::size_t f) {
        const std::string_view source = states_[f].file->source;
        for (const ccs::Reference& reference : states_[f].outline.references) {
            const std::string_view name = reference.Name(source);
            if (reference.reach == ccs::Reach::Raw && labelNames_.contains(name)) {
                RawName(f, reference.line, reference.Module(source), name);
            }
        }
        // Read once: a source of millions of names needs them no longer.
        std::deque<ccs::Reference>().swap(states_[f].outline.references);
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
    Brace ReadBrace(std::size_t f, std::string_view content) {
        Brace brace;
        std::vector<ccs::Token>& tokens = braceTokens_;
        // A piece the lexer refuses has no tokens and gives the brace as is.
        Lex(content, 0, false, tokens);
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
        if (raw) {
            ReachedRaw(target, f, line, false);
        }
    }

    void WalkFile(std::size_t f) {
        names_->Forget();
        FileState& state = states_[f];
        const std::string_view source = state.file->source;
        SegmentList& segments = state.segments;
        const std::size_t labels = state.outline.labels.size();
        // The strings, and so the segments, follow their labels' order.
        state.firstSegment.assign(labels + 1, 0);
        std::size_t started = 0;
        const auto startLabels = [&](std::size_t upTo) {
            for (; started <= upTo; ++started) {
                state.firstSegment[started] = static_cast<std::uint32_t>(segments.size());
            }
        };
        ByteWalk walk;
        std::size_t label = static_cast<std::size_t>(-1);
        for (std::size_t s = 0; s < state.outline.strings.size(); ++s) {
            const ccs::OutlineString& string = state.outline.strings[s];
            if (string.label != label) {
                label = string.label;
                startLabels(label);
                walk.Reset();
            }
            if (string.argument) {
                // A string given to a command: dialogue where the command
                // prints it, read from where the command's own bytes end.
                const std::uint32_t* in = state.argumentAt.Find(string.string.begin);
                if (in == nullptr || state.argumentPrinted.at(*in) != kPrinted) {
                    continue;
                }
                walk.Reset();
            }
            WalkString(f, source, string.string, walk, segments);
            state.stringEnds[s] = walk.Ends();
            // Zeros that end the label's text so far: a zero-ended or padded
            // string; a line break [00] with text behind it is not.
            if (!walk.EndsWithZero()) {
                state.zeroLine[label] = 0;
            } else if (state.zeroLine[label] == 0) {
                state.zeroLine[label] = string.string.line;
            }
            walk.ClearZero();
        }
        startLabels(labels);
        // Only the ends of the strings are needed from here on.
        std::deque<ccs::OutlineString>().swap(state.outline.strings);
        segments.Finish();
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

    void WalkString(std::size_t f, std::string_view source, const ccs::StringSpan& string,
                    ByteWalk& walk, SegmentList& segments) {
        const std::size_t line = string.line;
        const auto addText = [&](std::size_t begin, std::size_t end, SegmentKind kind) {
            if (kind == SegmentKind::Text && !segments.empty() &&
                segments.back().kind == SegmentKind::Text && segments.back().end == begin) {
                segments.back().end = static_cast<std::uint32_t>(end);
                return;
            }
            segments.push_back({static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end),
                                string.line, kind});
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
            } else if (IsPlainPrinted(c) && walk.PrintsNext()) {
                // A run of characters that are all printed, up to the next
                // one that may not be: a lead byte past 0xCF is a
                // character's first, so the run ends between characters.
                std::size_t q = p + 1;
                // Eight at a time while all eight are.
                const auto plain = [&](std::size_t at) {
                    return static_cast<unsigned>(
                        kPlainPrinted[static_cast<unsigned char>(source[at])]);
                };
                while (q + 8 <= string.end &&
                       (plain(q) & plain(q + 1) & plain(q + 2) & plain(q + 3) & plain(q + 4) &
                        plain(q + 5) & plain(q + 6) & plain(q + 7)) != 0) {
                    q += 8;
                }
                while (q < string.end && IsPlainPrinted(source[q])) {
                    ++q;
                }
                walk.FeedPrinted();
                addText(p, q, SegmentKind::Text);
                p = q;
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
    std::size_t WalkGroup(std::size_t f, std::string_view source, const ccs::StringSpan& string,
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

    // Why a label is read raw, kept as it was found; the text is made only
    // for the labels that are reported.
    struct RawCause {
        enum class Kind : std::uint8_t { None, Reference, Unresolved, Comment };
        Kind kind = Kind::None;
        // Of a reference: the file and line it stands on.
        std::uint32_t file = 0;
        std::uint32_t line = 0;
    };

    std::string CauseText(const RawCause& cause) const {
        switch (cause.kind) {
        case RawCause::Kind::Reference:
            return "raw reference at " + Where(cause.file, cause.line);
        case RawCause::Kind::Unresolved:
            return "name the reader cannot resolve at " + Where(cause.file, cause.line);
        case RawCause::Kind::Comment:
            return "marked raw by a comment";
        case RawCause::Kind::None:
            break;
        }
        return {};
    }

    void Decide() {
        for (std::size_t f = 0; f < fileCount_; ++f) {
            FileDialogue& out = result_.files[f];
            FileState& state = states_[f];
            if (out.failed) {
                state.segments.Clear();
                continue;
            }
            const auto& labels = state.outline.labels;
            const std::string_view source = state.file->source;
            // The labels that stay; of those with printed text, why.
            std::vector<bool> keep(labels.size(), false);
            struct Reported {
                std::uint32_t label;
                bool fallsThrough;
                RawCause cause;
            };
            std::deque<Reported> reported;
            // Why the label above is read raw (by a reference, a comment or
            // the label above it, whose cause it shares).
            RawCause above;
            for (std::size_t l = 0; l < labels.size(); ++l) {
                const ccs::Label& label = labels[l];
                RawCause cause;
                bool fallsThrough = false;
                if (const std::uint32_t first = state.firstRaw[l]; first != kNoIndex) {
                    const FoundReference& reference = rawReferences_[first];
                    cause = {reference.unresolved ? RawCause::Kind::Unresolved
                                                  : RawCause::Kind::Reference,
                             reference.file, reference.line};
                } else if (l > 0 && above.kind != RawCause::Kind::None && !Ends(f, l - 1)) {
                    cause = above;
                    fallsThrough = true;
                }
                if (label.override == ccs::Override::Raw) {
                    cause = {RawCause::Kind::Comment};
                    fallsThrough = false;
                }
                if (label.override == ccs::Override::Text) {
                    above = {};
                    continue;
                }
                above = cause;
                keep[l] = cause.kind != RawCause::Kind::None || state.zeroLine[l] != 0;
                if (keep[l] && options_.listLeftAlone &&
                    state.firstSegment[l + 1] > state.firstSegment[l]) {
                    reported.push_back({static_cast<std::uint32_t>(l), fallsThrough, cause});
                }
            }
            // The segments of the other labels, in an array of the size
            // needed.
            std::size_t kept = 0;
            for (std::size_t l = 0; l < labels.size(); ++l) {
                kept += keep[l] ? 0 : state.firstSegment[l + 1] - state.firstSegment[l];
            }
            out.segments.reserve(kept);
            SegmentList::Reader found(state.segments);
            for (std::size_t l = 0; l < labels.size(); ++l) {
                for (std::size_t i = state.firstSegment[l]; i < state.firstSegment[l + 1]; ++i) {
                    const DialogueSegment segment = found.Next();
                    if (!keep[l]) {
                        out.segments.push_back(segment);
                    }
                }
            }
            state.segments.Clear();
            out.leftAlone.reserve(reported.size());
            for (const Reported& label : reported) {
                std::string reason;
                if (label.fallsThrough) {
                    reason = "falls through from " +
                             std::string(labels[label.label - 1].Name(source)) + ", " +
                             CauseText(label.cause);
                } else if (label.cause.kind != RawCause::Kind::None) {
                    reason = CauseText(label.cause);
                } else {
                    reason =
                        "zero-ended or padded string at " + Where(f, state.zeroLine[label.label]);
                }
                out.leftAlone.push_back({labels[label.label].line,
                                         std::string(labels[label.label].Name(source)),
                                         std::move(reason)});
            }
        }
    }

    // Whether the interpreter never runs on from label l of file f into the
    // next.
    bool Ends(std::size_t f, std::size_t l) {
        const FileState& state = states_[f];
        const ccs::Label& label = state.outline.labels[l];
        if (label.endsWithStatement) {
            return true;
        }
        if (label.lastCallBegin != ccs::Label::kNone) {
            return commandReaders_.front()->CallEndsText(f, label.lastCallBegin, label.lastCallEnd);
        }
        return label.lastString != ccs::Label::kNone && state.stringEnds[label.lastString];
    }

    ProjectDialogue result_;
    LabelNames labelNames_;
    std::vector<FileState> states_;
    std::size_t fileCount_;
    ReadOptions options_;
    // The standard library's modules, read as files behind the project's.
    std::vector<ProjectFile> library_;
    // The first raw reference to each label reached raw (FileState::firstRaw).
    std::vector<FoundReference> rawReferences_;
    const Modules* modules_ = nullptr;
    // For the names read here, on this thread.
    std::optional<Names> names_;
    std::vector<ccs::Token> braceTokens_;
    // Calls read in one piece of work.
    static constexpr std::size_t kCallsInPiece = 512;
    // What the readers learn of plain uses, and the readers, one a thread;
    // the first also reads the calls that end labels.
    CommandReader::QuietUses quietUses_;
    std::vector<std::unique_ptr<CommandReader>> commandReaders_;
};

} // namespace

ProjectDialogue ReadProject(const std::vector<ProjectFile>& files, const ReadOptions& options) {
    return ProjectReader(files, options).Read();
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
    // [first, last) segment indices, passed to `visit` in order; all of them
    // go to `compress` in one call, each behind a line break. A line break
    // occurs in no phrase and never in a string, so the result falls apart
    // at the same breaks into exactly each run's own result, without the
    // cost of a call per run. (The runs are found again rather than kept: a
    // file may hold millions.)
    const auto forEachRun = [&](const auto& visit) {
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
            visit(i, j);
            i = j;
        }
    };
    const auto runText = [&](std::size_t k) {
        if (segments[k].kind != SegmentKind::DictionaryCode) {
            return source.substr(segments[k].begin, segments[k].end - segments[k].begin);
        }
        return cutting.codePhrase(SegmentCode(source, segments[k]));
    };
    std::size_t runs = 0;
    std::size_t length = 0;
    // The source bytes the runs stand on, replaced in the result.
    std::size_t replaced = 0;
    forEachRun([&](std::size_t first, std::size_t last) {
        ++runs;
        for (std::size_t k = first; k < last; ++k) {
            length += runText(k).size();
        }
        replaced += segments[last - 1].end - segments[first].begin;
    });
    if (runs == 0) {
        return std::string(source);
    }
    std::string joined;
    joined.reserve(length + runs - 1);
    bool separate = false;
    forEachRun([&](std::size_t first, std::size_t last) {
        if (separate) {
            joined += '\n';
        }
        separate = true;
        for (std::size_t k = first; k < last; ++k) {
            joined += runText(k);
        }
    });
    const std::string compressed = compress(joined);
    std::string().swap(joined);
    std::string out;
    // Its size exactly: codes written out are longer than most phrases.
    out.reserve(source.size() - replaced + compressed.size() - (runs - 1));
    std::size_t copied = 0;
    std::size_t from = 0;
    forEachRun([&](std::size_t first, std::size_t last) {
        const std::size_t end = std::min(compressed.find('\n', from), compressed.size());
        out.append(source.substr(copied, segments[first].begin - copied));
        out.append(std::string_view(compressed).substr(from, end - from));
        copied = segments[last - 1].end;
        from = end + 1;
    });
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
