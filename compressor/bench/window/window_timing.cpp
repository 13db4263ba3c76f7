// Times one compression in the real main window: a generated script of
// about 1 MB goes into Fred, Compress is clicked, and the clock stops once
// the result is shown (layout and paint included) and the bar is back at 0.
//
//   QT_QPA_PLATFORM=offscreen ./zumbrel_window_timing [bytes] [runs]

#include "form1.h"
#include "messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

class SilentMessages final : public zumbrel::gui::Messages {
public:
    void inform(QWidget*, const QString&) override {}
};

class SilentPlayer final : public zumbrel::MediaPlayer {
public:
    void SetFileName(std::string_view) override {}
    void Play() override {}
};

// Script-like text: "@" line starts, common words and phrases, bracketed
// control codes, CR LF line breaks.
std::string makeScript(std::size_t bytes, unsigned seed) {
    static const char* const words[] = {
        "the",   "you",   "and",     "that",   "have",    "for",    "not",   "with",   "this",
        "but",   "his",   "from",    "they",   "say",     "her",    "she",   "will",   "one",
        "all",   "would", "there",   "their",  "what",    "about",  "which", "when",   "make",
        "can",   "like",  "time",    "just",   "him",     "know",   "take",  "people", "into",
        "year",  "your",  "good",    "some",   "could",   "them",   "see",   "other",  "than",
        "then",  "now",   "look",    "only",   "come",    "its",    "over",  "think",  "also",
        "back",  "after", "use",     "two",    "how",     "our",    "work",  "first",  "well",
        "way",   "even",  "new",     "want",   "because", "any",    "these", "give",   "day",
        "most",  "town",  "monster", "friend", "house",   "police", "money", "store",  "strange",
        "power", "dad",   "mom",     "guy",    "Onett",   "meteor"};
    static const char* const phrases[] = {"in the",  "of the",    "I don't know", "you know",
                                          "Well...", "...",       "What's up?",   "Thank you",
                                          "Oh!",     "by the way"};
    static const char* const codes[] = {"[03 00]", "[13 02]", "[10 0F]",   "[1C 02 01]",
                                        "[02]",    "[00]",    "[18 01 01]"};
    std::mt19937 random(seed);
    auto pick = [&](auto& list) { return list[random() % (sizeof(list) / sizeof(list[0]))]; };
    std::string text;
    text.reserve(bytes + 256);
    while (text.size() < bytes) {
        text += random() % 3 == 0 ? "@The " : "@";
        const int sentences = 1 + static_cast<int>(random() % 3);
        for (int s = 0; s < sentences; ++s) {
            const int length = 4 + static_cast<int>(random() % 10);
            for (int w = 0; w < length; ++w) {
                if (w > 0) {
                    text += ' ';
                }
                text += random() % 6 == 0 ? pick(phrases) : pick(words);
            }
            text += random() % 4 == 0 ? "? " : ". ";
            if (random() % 3 == 0) {
                text += pick(codes);
            }
        }
        text += "[03 00]\r\n";
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::size_t bytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024 * 1024;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;

    SilentMessages messages;
    SilentPlayer player;
    zumbrel::gui::Form1 window(
        zumbrel::gui::Form1::Services{&messages, &player, [] { std::exit(1); }});
    window.show();
    QApplication::processEvents();

    const std::string script = makeScript(bytes, 20260101u);
    std::printf("script: %zu bytes\n", script.size());

    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        window.Fred->setPlainText(QString::fromStdString(script));
        QApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        window.Command1->click();
        QApplication::processEvents(); // layout and paint of the result
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (window.ProgressBar1->value() != 0) {
            std::fprintf(stderr, "the bar did not end at 0\n");
            return 1;
        }
        std::printf("run %d: click to result shown, bar at 0: %.1f ms (result %lld chars)\n",
                    run + 1, ms, static_cast<long long>(window.Fred->toPlainText().size()));
        best = std::min(best, ms);
    }
    std::printf("best: %.1f ms\n", best);
    return 0;
}
