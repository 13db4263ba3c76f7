// Tuning a dictionary for a generated 1.5 MB script, English-like and in a
// made-up language written as bracketed bytes: the processor time of one
// tuning, its peak memory, and the compiled size of dialogue plus dictionary
// with the game's dictionary, the staged greedy baseline and the tuned
// dictionary, all with the fewest-bytes parse. Run: zumbrel_tuner_bench
// (Release build).

#include "counted_allocations.h"
#include "test_texts.h"
#include "tuner_texts.h"

#include "zumbrel/dictionary_tuner.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// 1.5 MB; ZUMBREL_TUNER_BENCH_BYTES sets another size.
std::size_t ScriptBytes() {
    const char* bytes = std::getenv("ZUMBREL_TUNER_BENCH_BYTES");
    return bytes != nullptr ? std::strtoull(bytes, nullptr, 10) : 1500 * 1000;
}

enum Script { kEnglishLike, kOneByteLetters, kTwoByteLetters };

const std::vector<zumbrel::TextRun>& Runs(int script) {
    static const std::vector<zumbrel::TextRun> runs[] = {
        [] {
            zumbrel::testing::Rng rng(16);
            return zumbrel::testing::TextRunsOf(
                zumbrel::testing::ScriptLikeText(rng, ScriptBytes()));
        }(),
        [] {
            zumbrel::testing::Rng rng(17);
            const auto language = zumbrel::testing::MakeLanguage(rng, false, 4000);
            return zumbrel::testing::TextRunsOf(
                zumbrel::testing::TranslatedScriptText(rng, language, ScriptBytes()));
        }(),
        [] {
            zumbrel::testing::Rng rng(18);
            const auto language = zumbrel::testing::MakeLanguage(rng, true, 4000);
            return zumbrel::testing::TextRunsOf(
                zumbrel::testing::TranslatedScriptText(rng, language, ScriptBytes()));
        }(),
    };
    return runs[script];
}

void BM_Tune(benchmark::State& state) {
    const auto& runs = Runs(static_cast<int>(state.range(0)));
    const auto method =
        state.range(1) == 0 ? zumbrel::TuningMethod::kTuned : zumbrel::TuningMethod::kStagedGreedy;
    const zumbrel::DictionaryScore game =
        zumbrel::ScoreDictionary(runs, zumbrel::GameDictionaryPhrases());
    zumbrel::DictionaryScore none = zumbrel::ScoreDictionary(runs, {});
    zumbrel::TunedDictionary result;
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = zumbrel::bench::StartPeakMeasurement();
        result = zumbrel::TuneDictionary(runs, method);
        peak = zumbrel::bench::PeakSinceStart(before);
    }
    state.counters["text_bytes"] = static_cast<double>(none.dialogueBytes);
    state.counters["game_total"] = static_cast<double>(game.Total());
    state.counters["result_dialogue"] = static_cast<double>(result.score.dialogueBytes);
    state.counters["result_dictionary"] = static_cast<double>(result.score.dictionaryBytes);
    state.counters["result_total"] = static_cast<double>(result.score.Total());
    state.counters["result_vs_game"] =
        static_cast<double>(result.score.Total()) / static_cast<double>(game.Total());
    state.counters["phrases"] = static_cast<double>(result.phrases.size());
    state.counters["is_game"] = result.isGameDictionary ? 1 : 0;
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}

// Arguments: script (English-like, one-byte letters, two-byte letters),
// method (tuned, staged greedy).
BENCHMARK(BM_Tune)
    ->ArgsProduct({{kEnglishLike, kOneByteLetters, kTwoByteLetters}, {0, 1}})
    ->ArgNames({"script", "greedy"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
