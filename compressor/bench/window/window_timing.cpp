// Times one compression in the real main window: a generated script of
// about 1 MB goes into Fred, Compress is clicked, and the clock stops once
// the result is shown (layout and paint included) and the bar is back at 0.
//
//   QT_QPA_PLATFORM=offscreen ./zumbrel_window_timing [bytes] [runs]

#include "main_window.h"
#include "messages.h"
#include "test_texts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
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

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::size_t bytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024 * 1024;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;

    SilentMessages messages;
    SilentPlayer player;
    zumbrel::gui::MainWindow window(messages, player, [] { std::exit(1); });
    window.show();
    QApplication::processEvents();

    zumbrel::testing::Rng rng(20260101u);
    const std::string script = zumbrel::testing::ScriptLikeText(rng, bytes);
    std::printf("script: %zu bytes\n", script.size());

    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        window.scriptBox->setPlainText(QString::fromStdString(script));
        QApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        window.compressButton->click();
        QApplication::processEvents(); // layout and paint of the result
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (window.progressBar->value() != 0) {
            std::fprintf(stderr, "the bar did not end at 0\n");
            return 1;
        }
        std::printf("run %d: click to result shown, bar at 0: %.1f ms (result %lld chars)\n",
                    run + 1, ms, static_cast<long long>(window.scriptBox->toPlainText().size()));
        best = std::min(best, ms);
    }
    std::printf("best: %.1f ms\n", best);
    return 0;
}
