// Throughput of the single-scan engine against the entry-by-entry
// replace-all and against the fewest-game-bytes compression, on a generated
// script of about 3 MB, and the peak memory of one compression; and a
// generated CoilSnake project of about 2.5 MB read as a project against the
// same bytes compressed as plain text; and a generated project shaped like a
// real one (about 2.6 MB in about 200 files, imports, a command library) read
// and compressed against the same bytes as plain text. Run: zumbrel_bench
// (Release build); zumbrel_bench --benchmark_filter=none gives the peak memory
// reports only: of one Compress call, and of reading and compressing
// generated projects of pathological forms and the real-shaped one.
//
// zumbrel_bench --write-script=FILE writes the script to FILE instead, so
// that the whole zumbrel-cli program can be timed on it against `cat`.
// zumbrel_bench --write-project=DIR writes the real-shaped project's script
// folder to DIR (which must not exist yet) and its files one after the other
// to DIR.txt, so that `zumbrel-cli --check DIR` can be timed against
// `zumbrel-cli DIR.txt`, the same bytes as plain text.

#include "counted_allocations.h"
#include "realistic_project.h"
#include "reference.h"
#include "test_texts.h"

#include "one_file_compression.h"
#include "zumbrel/ccscript.h"
#include "zumbrel/engine.h"
#include "zumbrel/game_bytes.h"
#include "zumbrel/optimal.h"
#include "zumbrel/phrase_dictionary.h"
#include "zumbrel/project.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <string_view>
#include <time.h>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kScriptBytes = 3 * 1000 * 1000;

const std::string& Script() {
    static const std::string script = [] {
        zumbrel::testing::Rng rng(2026);
        return zumbrel::testing::ScriptLikeText(rng, kScriptBytes);
    }();
    return script;
}

// Processor seconds of this thread: on a shared machine the time that other
// programs take the processor away does not count.
double ThreadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Processor seconds per call, as measured by the benchmarks below.
double gCompressSeconds = 0;
double gReferenceSeconds = 0;
double gOptimalSeconds = 0;

template <std::string (*Function)(std::string_view)>
void Measure(benchmark::State& state, double& secondsPerCall) {
    const std::string& script = Script();
    std::int64_t calls = 0;
    double total = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        std::string result = Function(script);
        benchmark::DoNotOptimize(result.data());
        total += ThreadSeconds() - start;
        ++calls;
    }
    state.SetBytesProcessed(calls * static_cast<std::int64_t>(script.size()));
    state.counters["input_MB"] = static_cast<double>(script.size()) / 1e6;
    secondsPerCall = total / static_cast<double>(calls);
}

void BM_Compress(benchmark::State& state) {
    Measure<zumbrel::Compress>(state, gCompressSeconds);
}
BENCHMARK(BM_Compress)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CompressOptimal(benchmark::State& state) {
    Measure<zumbrel::CompressOptimal>(state, gOptimalSeconds);
}
BENCHMARK(BM_CompressOptimal)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The game's entries given at run time: the same phrases through tables
// built when the dictionary is made, and matched at token boundaries.
const zumbrel::PhraseDictionary& GivenDictionary() {
    static const zumbrel::PhraseDictionary given{
        std::vector<zumbrel::PhraseEntry>(zumbrel::PhraseDictionary::Game().Entries().begin(),
                                          zumbrel::PhraseDictionary::Game().Entries().end())};
    return given;
}

std::string CompressGiven(std::string_view text) {
    return zumbrel::Compress(text, GivenDictionary());
}
std::string CompressOptimalGiven(std::string_view text) {
    return zumbrel::CompressOptimal(text, GivenDictionary());
}

double gGivenSeconds = 0;
double gOptimalGivenSeconds = 0;

void BM_CompressGivenDictionary(benchmark::State& state) {
    Measure<CompressGiven>(state, gGivenSeconds);
}
BENCHMARK(BM_CompressGivenDictionary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CompressOptimalGivenDictionary(benchmark::State& state) {
    Measure<CompressOptimalGiven>(state, gOptimalGivenSeconds);
}
BENCHMARK(BM_CompressOptimalGivenDictionary)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CompressReference(benchmark::State& state) {
    Measure<zumbrel::CompressReference>(state, gReferenceSeconds);
}
BENCHMARK(BM_CompressReference)->Unit(benchmark::kMillisecond)->Iterations(2);

// A CoilSnake-like project of about 2.5 MB in 25 files: labels of dialogue
// with codes, reached by goto, call and menus or by nothing, and a few read
// raw through data writes and _asmptr.
constexpr std::size_t kProjectBytes = 2500 * 1000;

const std::vector<std::string>& ProjectSources() {
    static const std::vector<std::string> sources = [] {
        zumbrel::testing::Rng rng(15);
        const auto sentence = [&] {
            std::string text = zumbrel::testing::ScriptLikeText(rng, 20 + rng.Below(60));
            std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '"'; });
            return text;
        };
        constexpr std::size_t kFiles = 25;
        std::vector<std::string> files(kFiles);
        for (std::size_t f = 0; f < kFiles; ++f) {
            std::string& source = files[f];
            for (std::size_t l = 0; source.size() < kProjectBytes / kFiles; ++l) {
                const std::string other =
                    "data_" + std::to_string(rng.Below(kFiles)) + ".l_" + std::to_string(l / 2);
                source += "l_" + std::to_string(l) + ":\n";
                switch (rng.Below(8)) {
                case 0:
                    source += "  ROM[0xC49EA4] = \"[{e(" + other + ")}]\"\n";
                    break;
                case 1:
                    source += "  _asmptr(0xC49DBD, " + other + ")\n";
                    break;
                case 2:
                    source += "  \"@" + sentence() + "\" next\n  menu {\n    \"Yes\": goto(" +
                              other + ")\n    \"No\": \"@" + sentence() + "\" end\n  }\n";
                    break;
                default:
                    break;
                }
                source += "  \"@" + sentence() + "[1C 02 01]" + sentence() + "\" next\n";
                source += "  \"" + sentence() + "\" linebreak\n  \"" + sentence() + "\"\n";
                source += rng.OneIn(2) ? "  call(" + other + ") end\n" : "  end\n";
            }
        }
        return files;
    }();
    return sources;
}

double gProjectSeconds = 0;
double gProjectPlainSeconds = 0;
double gProjectByFileSeconds = 0;

// Times `work` on `bytes` of project: its mean processor time per call goes
// to `secondsPerCall`.
template <typename Work>
void MeasureCalls(benchmark::State& state, std::size_t bytes, double& secondsPerCall,
                  const Work& work) {
    std::int64_t calls = 0;
    double total = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        work();
        total += ThreadSeconds() - start;
        ++calls;
    }
    state.SetBytesProcessed(calls * static_cast<std::int64_t>(bytes));
    secondsPerCall = total / static_cast<double>(calls);
}

template <typename Work>
void MeasureProject(benchmark::State& state, double& secondsPerCall, const Work& work) {
    std::size_t bytes = 0;
    for (const std::string& source : ProjectSources()) {
        bytes += source.size();
    }
    MeasureCalls(state, bytes, secondsPerCall, work);
}

// Reads the files as one project and compresses the dialogue of each in
// table order, as zumbrel-cli does with a project.
void ReadAndCompressProject(const std::vector<zumbrel::ProjectFile>& files) {
    const zumbrel::ProjectDialogue project = zumbrel::ReadProject(files);
    for (std::size_t f = 0; f < files.size(); ++f) {
        std::string result = zumbrel::CompressFile(
            files[f].source, project.files[f],
            [](std::string_view run) { return zumbrel::Compress(run); }, false);
        benchmark::DoNotOptimize(result.data());
    }
}

// The project read as the game reads it, every file compressed.
void BM_Project(benchmark::State& state) {
    MeasureProject(state, gProjectSeconds, [] {
        std::vector<zumbrel::ProjectFile> files;
        for (std::size_t f = 0; f < ProjectSources().size(); ++f) {
            files.push_back({"data_" + std::to_string(f) + ".ccs", ProjectSources()[f]});
        }
        ReadAndCompressProject(files);
    });
}
BENCHMARK(BM_Project)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same bytes as plain script text.
void BM_ProjectAsPlainText(benchmark::State& state) {
    MeasureProject(state, gProjectPlainSeconds, [] {
        for (const std::string& source : ProjectSources()) {
            std::string result = zumbrel::Compress(source);
            benchmark::DoNotOptimize(result.data());
        }
    });
}
BENCHMARK(BM_ProjectAsPlainText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Each file by itself, every string in a label's body taken as dialogue (how
// CCScript was read before labels were told apart by how they are reached).
void BM_ProjectFileByFile(benchmark::State& state) {
    MeasureProject(state, gProjectByFileSeconds, [] {
        for (const std::string& source : ProjectSources()) {
            std::string result = zumbrel::CompressCcs(
                source, [](std::string_view run) { return zumbrel::Compress(run); });
            benchmark::DoNotOptimize(result.data());
        }
    });
}
BENCHMARK(BM_ProjectFileByFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A project shaped like a real one: about 200 files in subfolders imported
// from main.ccs, a command library used throughout, a goto line per label.
constexpr std::size_t kRealProjectBytes = 2600 * 1000;

const zumbrel::testing::ProjectFiles& RealProject() {
    static const zumbrel::testing::ProjectFiles files =
        zumbrel::testing::GenerateRealisticProject(21, kRealProjectBytes);
    return files;
}

double gRealProjectSeconds = 0;
double gRealProjectPlainSeconds = 0;

template <typename Work>
void MeasureRealProject(benchmark::State& state, double& secondsPerCall, const Work& work) {
    std::size_t bytes = 0;
    for (const auto& [path, source] : RealProject()) {
        bytes += source.size();
    }
    MeasureCalls(state, bytes, secondsPerCall, work);
    state.counters["files"] = static_cast<double>(RealProject().size());
}

// Read as a project and every file compressed, as zumbrel-cli does.
void BM_RealShapedProject(benchmark::State& state) {
    MeasureRealProject(state, gRealProjectSeconds, [] {
        std::vector<zumbrel::ProjectFile> files;
        for (const auto& [path, source] : RealProject()) {
            files.push_back({path, source});
        }
        ReadAndCompressProject(files);
    });
}
BENCHMARK(BM_RealShapedProject)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same bytes, each file as plain script text.
void BM_RealShapedProjectAsPlainText(benchmark::State& state) {
    MeasureRealProject(state, gRealProjectPlainSeconds, [] {
        for (const auto& [path, source] : RealProject()) {
            std::string result = zumbrel::Compress(source);
            benchmark::DoNotOptimize(result.data());
        }
    });
}
BENCHMARK(BM_RealShapedProjectAsPlainText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Writes the real-shaped project to `folder` and its files one after the
// other to `folder`.txt. Refuses an existing folder, so no one's files are
// overwritten.
bool WriteRealProject(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::exists(folder, error) ||
        !std::filesystem::create_directory(folder, error)) {
        std::fprintf(stderr, "cannot create %s (it must not exist yet)\n", folder.c_str());
        return false;
    }
    std::filesystem::path concatenated = folder;
    concatenated += ".txt";
    std::ofstream all(concatenated, std::ios::binary);
    for (const auto& [path, source] : RealProject()) {
        const std::filesystem::path file = folder / path;
        std::filesystem::create_directories(file.parent_path(), error);
        std::ofstream out(file, std::ios::binary);
        out << source;
        all << source;
        if (!out.flush()) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return false;
        }
    }
    if (!all.flush()) {
        std::fprintf(stderr, "cannot write %s\n", concatenated.c_str());
        return false;
    }
    return true;
}

// The most memory that one Compress call holds at once beyond what was
// already allocated, over the size of its input.
void ReportPeakMemory() {
    const std::string& script = Script();
    const std::size_t before = zumbrel::bench::StartPeakMeasurement();
    {
        const std::string result = zumbrel::Compress(script);
        benchmark::DoNotOptimize(result.data());
    }
    const std::size_t peak = zumbrel::bench::PeakSinceStart(before);
    std::printf("Peak memory of one Compress call: %.2f MB for %.2f MB of input = %.2f x the "
                "input\n",
                static_cast<double>(peak) / 1e6, static_cast<double>(script.size()) / 1e6,
                static_cast<double>(peak) / static_cast<double>(script.size()));
}

// Projects of pathological but legal forms, each of a few MB, generated in
// code: what the project reader holds per label, per string and per call.
struct ProjectForm {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;
};

// A few words of plain text: no code, nothing that ends the text.
std::string Words(zumbrel::testing::Rng& rng) {
    static constexpr std::string_view kWords[] = {"the", "a",     "town", "is",   "quiet",
                                                  "you", "found", "it",   "over", "there"};
    std::string text = "@";
    const std::size_t count = 3 + rng.Below(5);
    for (std::size_t i = 0; i < count; ++i) {
        text += i == 0 ? "" : " ";
        text += kWords[rng.Below(std::size(kWords))];
    }
    return text + ".";
}

std::vector<ProjectForm> PathologicalProjects() {
    zumbrel::testing::Rng rng(7);
    std::vector<ProjectForm> forms;
    // Every label falls through into the next, the first read raw: each is
    // left alone, with a reason.
    {
        std::string chain = "ROM[0xC49EA4] = long l_0\n";
        for (std::size_t l = 0; chain.size() < 5 * 1000 * 1000; ++l) {
            chain += "l_" + std::to_string(l) + ": \"" + Words(rng) + "\"\n";
        }
        forms.push_back({"a fall-through chain read raw", {{"chain.ccs", std::move(chain)}}});
    }
    // The same of labels of one letter each: the labels left alone and
    // their reasons, which the result reports, are most of the memory.
    {
        std::string chain = "ROM[0xC49EA4] = long l_0\n";
        for (std::size_t l = 0; chain.size() < 5 * 1000 * 1000; ++l) {
            chain += "l_" + std::to_string(l) + ": \"a\"\n";
        }
        forms.push_back(
            {"a fall-through chain of one-letter labels", {{"letters.ccs", std::move(chain)}}});
    }
    // Hundreds of thousands of labels of one short string each.
    {
        std::string tiny;
        for (std::size_t l = 0; tiny.size() < 5 * 1000 * 1000; ++l) {
            tiny += "l_" + std::to_string(l) + ": \"a\" end\n";
        }
        forms.push_back({"tiny labels", {{"tiny.ccs", std::move(tiny)}}});
    }
    // Two million short strings, twenty to a label.
    {
        std::string strings;
        for (std::size_t s = 0; s < 2000 * 1000; ++s) {
            if (s % 20 == 0) {
                strings +=
                    (s == 0 ? "" : " end\n") + std::string("l_") + std::to_string(s / 20) + ":";
            }
            strings += s % 2 == 0 ? " \"ab\"" : " \"a{}b\"";
        }
        strings += " end\n";
        forms.push_back({"two million short strings", {{"strings.ccs", std::move(strings)}}});
    }
    // 200,000 uses of the project's own commands in the dialogue.
    {
        std::string calls = "command say(t) { t next }\ncommand jump(t) goto(t)\n";
        constexpr std::size_t kLabels = 100 * 1000;
        for (std::size_t l = 0; l < kLabels; ++l) {
            calls += "l_" + std::to_string(l) + ": say(\"" + Words(rng) + "\") jump(l_" +
                     std::to_string((l + 1) % kLabels) + ")\n";
        }
        forms.push_back({"200k command calls", {{"calls.ccs", std::move(calls)}}});
    }
    // The forms that were costly before: 20 MB of "{}" and of distinct names.
    {
        std::string braces = "l: \"";
        while (braces.size() < 20 * 1000 * 1000) {
            braces += "{}";
        }
        braces += "\" end\n";
        forms.push_back({"20 MB of {} pairs", {{"braces.ccs", std::move(braces)}}});
    }
    {
        std::string names = "l: \"a\" end\nROM[0xC49EA4] = long l\n";
        for (std::size_t n = 0; names.size() < 20 * 1000 * 1000; ++n) {
            names += "n_" + std::to_string(n) + "\n";
        }
        forms.push_back({"20 MB of distinct names", {{"names.ccs", std::move(names)}}});
    }
    {
        ProjectForm real{"the real-shaped project", {}};
        for (const auto& [path, source] : RealProject()) {
            real.files.emplace_back(path, source);
        }
        forms.push_back(std::move(real));
    }
    return forms;
}

// The most memory that reading each project and compressing its files holds
// at once beyond what was already allocated (its sources), over the size of
// the sources.
void ReportProjectPeakMemory() {
    for (const ProjectForm& form : PathologicalProjects()) {
        std::size_t bytes = 0;
        for (const auto& [name, source] : form.files) {
            bytes += source.size();
        }
        const std::size_t before = zumbrel::bench::StartPeakMeasurement();
        {
            std::vector<zumbrel::ProjectFile> files;
            for (const auto& [name, source] : form.files) {
                files.push_back({name, source});
            }
            ReadAndCompressProject(files);
        }
        const std::size_t peak = zumbrel::bench::PeakSinceStart(before);
        std::printf("Peak memory of reading and compressing a project, %s: %.2f MB for %.2f MB "
                    "of input = %.2f x the input\n",
                    form.name.c_str(), static_cast<double>(peak) / 1e6,
                    static_cast<double>(bytes) / 1e6,
                    static_cast<double>(peak) / static_cast<double>(bytes));
    }
}

} // namespace

int main(int argc, char** argv) {
    constexpr std::string_view kWriteScript = "--write-script=";
    if (argc == 2 && std::string_view(argv[1]).starts_with(kWriteScript)) {
        const std::string path(std::string_view(argv[1]).substr(kWriteScript.size()));
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const bool ok = file != nullptr &&
                        std::fwrite(Script().data(), 1, Script().size(), file) == Script().size();
        if (file == nullptr || std::fclose(file) != 0 || !ok) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        return 0;
    }
    constexpr std::string_view kWriteProject = "--write-project=";
    if (argc == 2 && std::string_view(argv[1]).starts_with(kWriteProject)) {
        return WriteRealProject(std::string(std::string_view(argv[1]).substr(kWriteProject.size())))
                   ? 0
                   : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    Script();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double megabytes = static_cast<double>(Script().size()) / 1e6;
    if (gCompressSeconds > 0) {
        std::printf("Compress: %.1f MB/s\n", megabytes / gCompressSeconds);
    }
    if (gReferenceSeconds > 0) {
        std::printf("Reference (765 replace-all passes): %.2f MB/s\n",
                    megabytes / gReferenceSeconds);
    }
    if (gCompressSeconds > 0 && gReferenceSeconds > 0) {
        std::printf("Speed-up over the reference, same run: %.0f x\n",
                    gReferenceSeconds / gCompressSeconds);
    }
    if (gOptimalSeconds > 0) {
        const std::size_t table = zumbrel::GameByteCount(zumbrel::Compress(Script()));
        const std::size_t fewest = zumbrel::GameByteCount(zumbrel::CompressOptimal(Script()));
        std::printf("Fewest game bytes: %.1f MB/s, %.2f x the throughput of Compress\n",
                    megabytes / gOptimalSeconds, gCompressSeconds / gOptimalSeconds);
        std::printf("Game bytes: %zu in table order, %zu fewest (%.3f x)\n", table, fewest,
                    static_cast<double>(fewest) / static_cast<double>(table));
    }
    if (gProjectSeconds > 0 && gProjectPlainSeconds > 0) {
        std::printf("Project read as the game reads it: %.2f x the time of the same bytes as "
                    "plain text\n",
                    gProjectSeconds / gProjectPlainSeconds);
    }
    if (gRealProjectSeconds > 0 && gRealProjectPlainSeconds > 0) {
        std::printf("Real-shaped project (%zu files) read and compressed: %.2f x the time of the "
                    "same bytes as plain text\n",
                    RealProject().size(), gRealProjectSeconds / gRealProjectPlainSeconds);
    }
    if (gProjectByFileSeconds > 0 && gProjectPlainSeconds > 0) {
        std::printf("Each file by itself, every string of a label as dialogue: %.2f x\n",
                    gProjectByFileSeconds / gProjectPlainSeconds);
    }
    if (gGivenSeconds > 0 && gOptimalGivenSeconds > 0) {
        std::printf("The game's entries given at run time: %.1f MB/s in table order, %.1f MB/s "
                    "fewest bytes\n",
                    megabytes / gGivenSeconds, megabytes / gOptimalGivenSeconds);
    }
    ReportPeakMemory();
    ReportProjectPeakMemory();
    return 0;
}
