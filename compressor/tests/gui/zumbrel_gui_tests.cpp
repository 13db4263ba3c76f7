// Widget tests of Zumbrel's two windows. Message boxes are answered through
// a recorder, the sound player is a recorder, and ending the program only
// counts, so nothing blocks and the test process keeps running.

#include "about_window.h"
#include "adapters.h"
#include "main_window.h"
#include "sound_player.h"

#include "zumbrel/engine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QUrl>
#include <QWheelEvent>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using zumbrel::gui::AboutWindow;
using zumbrel::gui::MainWindow;

namespace {

const QString kLogoMessage =
    QStringLiteral("Hello, I am a logo. Please note that I say Zaaappo, with three A's. Otherwise "
                   "that would be copyright infringement. Now watch my power. Preet, proot, "
                   "huzzah!");
const QString kZorbMessage = QStringLiteral("Goodbye Exit. You have entered with courage.");
const QString kVaskMessage = QStringLiteral("I love Quorra Vintle with all my heart.");
const QString kPlumsMessage = QStringLiteral(
    "Wow, you're really creative. How you found this is beyond me. Guess what? I live in New "
    "Hampshire, I'm concidered a 'cool nerd', and I ski. Since I don't think anybody will read "
    "this, I can say anything, right? Well, I don't have anything to say. Oh, well.");

// Collects each message text in order of arrival instead of showing a box, so no modal dialog
// waits for a click and the tests can compare the exact wording afterwards.
class RecordingMessages final : public zumbrel::gui::Messages {
public:
    QStringList texts;
    std::function<void(const QString&)> onMessage; // runs while the "box" shows

    // The text is appended before the hook runs, so a hook that reads texts already sees the
    // current message in it.
    void inform(QWidget*, const QString& text) override {
        texts << text;
        if (onMessage) {
            onMessage(text);
        }
    }
};

// Logs each call as a string, "file <name>" for SetFileName and "play" for Play, so one
// compression run shows up as exactly two entries and the tests can count runs by the size of
// calls.
class RecordingPlayer final : public zumbrel::MediaPlayer {
public:
    std::vector<std::string> calls;

    void SetFileName(std::string_view name) override {
        calls.push_back("file " + std::string(name));
    }
    void Play() override { calls.push_back("play"); }
};

// Windows removed with deleteLater only go away when their DeferredDelete event is handled, and
// the tests never return to the event loop; this flushes those events so QPointer watches turn
// null and aboutWindow() gives nullptr right away.
void destroyClosedWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// QtTest runs each private slot as a test function, with init before it and cleanup after it, so
// every test starts from a new main window and empty recorders.
class ZumbrelWindowTests : public QObject {
    Q_OBJECT

private:
    RecordingMessages messages;
    RecordingPlayer player;
    // Counts calls of the end callback that init hands to MainWindow; ending the program only
    // bumps this number, so several ends can happen in one test.
    int ends = 0;
    // Held by unique_ptr so cleanup can destroy the window first and then check that no top-level
    // widget is left behind.
    std::unique_ptr<MainWindow> form;

    // Clicks About and returns the window that the main window now holds, or nullptr if none was
    // made. It waits until the window is exposed so mouse and key events reach it; callers check
    // the returned pointer, not the wait result.
    AboutWindow* openAbout() {
        form->aboutButton->click();
        AboutWindow* about = form->aboutWindow();
        if (about) {
            about->activateWindow();
            [[maybe_unused]] bool exposed = QTest::qWaitForWindowExposed(about);
        }
        return about;
    }

    // Three double clicks on the logo within one opening make the scratch box visible. Afterwards
    // About is closed and flushed, the logo message is cleared so later checks start from an empty
    // list, and the main window is made active again so keys go to it.
    void revealBob() {
        AboutWindow* about = openAbout();
        for (int i = 0; i < 3; ++i) {
            QTest::mouseDClick(about->logo, Qt::LeftButton);
        }
        about->close();
        destroyClosedWindows();
        messages.texts.clear();
        form->activateWindow();
        [[maybe_unused]] bool active = QTest::qWaitForWindowActive(form.get());
    }

    // Focus is set before the key so the widget is the focus widget, as it would be for a user;
    // which button Return clicks depends on it.
    void pressIn(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        widget->setFocus();
        QTest::keyClick(widget, key, mods);
    }

private slots:
    // Clears whatever the previous test left in the recorders, builds a new main window whose end
    // callback only counts, and waits until the window is active so focus and key checks hold.
    void init() {
        messages.texts.clear();
        messages.onMessage = nullptr;
        player.calls.clear();
        ends = 0;
        form = std::make_unique<MainWindow>(messages, player, [this] { ++ends; });
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void cleanup() {
        form.reset();
        destroyClosedWindows();
        // After the main window is destroyed and deferred deletes are flushed, any top-level
        // widget still alive (an About window, say) makes the test fail here.
        QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    }

    // ---- Layout -------------------------------------------------------

    void geometry_data() {
        // The about column picks the window, name is the control's objectName and rect is its
        // geometry in that window's coordinates. Both windows have a Label1 and a Command1, so
        // each row also names its window.
        QTest::addColumn<bool>("about");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("Form1 Label1") << false << "Label1" << QRect(0, 0, 137, 17);
        QTest::newRow("Fred") << false << "Fred" << QRect(0, 16, 449, 201);
        QTest::newRow("Form1 Command1") << false << "Command1" << QRect(112, 224, 81, 33);
        QTest::newRow("Command2") << false << "Command2" << QRect(192, 224, 81, 33);
        QTest::newRow("Command3") << false << "Command3" << QRect(272, 224, 81, 33);
        QTest::newRow("Bob") << false << "Bob" << QRect(0, 224, 105, 33);
        QTest::newRow("ProgressBar1") << false << "ProgressBar1" << QRect(0, 264, 449, 25);
        QTest::newRow("MediaPlayer1") << false << "MediaPlayer1" << QRect(376, 224, 41, 33);
        QTest::newRow("Form2 Label1") << true << "Label1" << QRect(0, 0, 297, 265);
        QTest::newRow("Image1") << true << "Image1" << QRect(0, 264, 273, 62);
        QTest::newRow("Label2") << true << "Label2" << QRect(0, 336, 273, 153);
        QTest::newRow("Form2 Command1") << true << "Command1" << QRect(136, 472, 121, 33);
        QTest::newRow("Line1") << true << "Line1" << QRect(0, 264, 273, 1);
        QTest::newRow("Line2") << true << "Line2" << QRect(0, 328, 281, 1);
    }

    void geometry() {
        QFETCH(bool, about);
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        QWidget* window = form.get();
        if (about) {
            window = openAbout();
            QVERIFY(window);
        }
        // The parentWidget check below makes sure the control is a direct child, so its geometry
        // really is measured from the window's corner.
        auto* control = window->findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        QCOMPARE(control->parentWidget(), window);
        QCOMPARE(control->geometry(), rect);
    }

    // A desktop set to a large font leaves both windows exactly as they are
    // drawn at the default one: every caption keeps fitting its control.
    void largeSystemFontKeepsTheLayout() {
        // Builds fresh windows, never shown, and grabs them as images; being made after setFont,
        // they see whatever application font is current at that moment.
        const auto drawBoth = [this] {
            MainWindow main(messages, player, [] {});
            AboutWindow about(messages);
            return std::pair{main.grab().toImage(), about.grab().toImage()};
        };
        const auto atDefault = drawBoth();
        const QFont systemFont = QApplication::font();
        // A 16 point face for the application font plays the part of a desktop set to large type.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 16));
        const auto atLarge = drawBoth();
        // The font is put back before the checks, because a failing QVERIFY returns at once and
        // would leave every later test with the large font.
        QApplication::setFont(systemFont);
        // Equal pixels mean both windows set their own fonts and ignore the application font.
        QVERIFY(atLarge.first == atDefault.first);
        QVERIFY(atLarge.second == atDefault.second);
        // The face they are laid out for is there (the package depends on it).
        QCOMPARE(QFontInfo(form->font()).family(), QStringLiteral("Liberation Sans"));
    }

    void windowsHaveFixedSizeAndTheirTitleButtons() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Zumbrel"));
        QCOMPARE(form->size(), QSize(453, 292));
        // Equal minimum and maximum sizes are what make the window impossible to resize.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(form->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!form->windowIcon().isNull());

        AboutWindow* about = openAbout();
        QCOMPARE(about->windowTitle(), QStringLiteral("About Zumbrel"));
        QCOMPARE(about->size(), QSize(278, 508));
        QCOMPARE(about->minimumSize(), about->maximumSize());
        QVERIFY(about->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(about->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(about->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!about->windowIcon().isNull());
        // Not modal, so the main window stays usable while About is open.
        QVERIFY(!about->isModal());
    }

    void startState() {
        // Focus starts in the script box, and the scratch box and the player place are hidden
        // until the logo reveals them.
        QCOMPARE(QApplication::focusWidget(), form->scriptBox);
        QVERIFY(form->scriptBox->toPlainText().isEmpty());
        QVERIFY(form->scratchBox->text().isEmpty());
        QVERIFY(!form->scratchBox->isVisible());
        QVERIFY(!form->playerPlace->isVisible());
        QCOMPARE(form->progressBar->value(), 0);
        QCOMPARE(form->progressBar->minimum(), 0);
        QCOMPARE(form->progressBar->maximum(), 100);
        QCOMPARE(form->textLabel->text(), QStringLiteral("Text:"));
        QCOMPARE(form->compressButton->text(), QStringLiteral("Compress"));
        // The ampersands mark the access keys Alt+A and Alt+X that accessKeys presses.
        QCOMPARE(form->aboutButton->text(), QStringLiteral("&About"));
        QCOMPARE(form->exitButton->text(), QStringLiteral("E&xit"));
        QVERIFY(form->compressButton->isDefault());
        // The bars are off, yet wheel and keys still scroll, as fredScrollsWithoutScrollBars
        // checks.
        QCOMPARE(form->scriptBox->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(form->scriptBox->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(form->scriptBox->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(form->aboutWindow() == nullptr); // made on the first About
    }

    void aboutWindowContents() {
        AboutWindow* about = openAbout();
        // The counter starts at zero for each new About window, not once per program run.
        QCOMPARE(about->logoClicks, qint16(0));
        QCOMPARE(QApplication::focusWidget(), about->closeButton);
        QCOMPARE(about->closeButton->text(), QStringLiteral("Sknaky Cheesteak"));
        QVERIFY(about->closeButton->isDefault());
        // Only the button takes the focus.
        for (QWidget* child : about->findChildren<QWidget*>()) {
            if (child != about->closeButton) {
                QCOMPARE(child->focusPolicy(), Qt::NoFocus);
            }
        }
        QCOMPARE(about->palette().color(QPalette::Window), QColor(Qt::black));
        QCOMPARE(about->poemLabel->palette().color(QPalette::WindowText), QColor(224, 224, 224));
        QCOMPARE(about->descriptionLabel->palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(about->lowerRule->palette().color(QPalette::Window), QColor(Qt::white));
        const QFont font = about->poemLabel->font();
        QVERIFY(font.family() == QStringLiteral("Times New Roman") ||
                font.family() == QStringLiteral("Liberation Serif"));
        QCOMPARE(font.pointSize(), 9);
        QCOMPARE(font.weight(), QFont::Normal);
        QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
        QVERIFY(about->poemLabel->wordWrap());
        // Without line feeds in the text, line breaks come only from word wrap at the label's
        // width, which poemWrapsOneVersePerLine measures.
        QVERIFY(!about->poemLabel->text().contains(QLatin1Char('\n')));
        QVERIFY(about->descriptionLabel->wordWrap());
        QVERIFY(!about->descriptionLabel->text().contains(QLatin1Char('\n')));
        QVERIFY(about->logo->hasScaledContents());
        // The pixmap is 185 by 54, while Image1 is 273 by 62, so the scaled contents stretch it to
        // fill the control.
        QCOMPARE(about->logo->pixmap().size(), QSize(185, 54));
    }

    // Each verse has to start a line of its own when the poem wraps at the
    // label's width, and all 16 lines have to fit into the label.
    void poemWrapsOneVersePerLine() {
        AboutWindow* about = openAbout();
        const QStringList verses = AboutWindow::poemVerses();
        QCOMPARE(verses.size(), 16);
        const QString text = about->poemLabel->text();
        QCOMPARE(text, AboutWindow::poemText());

        // Repeats the label's own word wrap with a QTextLayout at the label's width and records
        // the text position where each line starts.
        QTextLayout layout(text, about->poemLabel->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0;
        std::vector<int> lineStarts;
        // createLine gives an invalid line once all the text is used; setLineWidth decides where
        // each line breaks, and the heights are added up to get the poem's total height.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(about->poemLabel->width());
            line.setPosition(QPointF(0, height));
            height += line.height();
            lineStarts.push_back(line.textStart());
        }
        layout.endLayout();

        // Each verse is searched from where the previous one ended, so a verse that repeats
        // matches its own place in the text and not an earlier copy.
        std::vector<int> verseStarts;
        int at = 0;
        for (const QString& verse : verses) {
            at = static_cast<int>(text.indexOf(verse, at));
            QVERIFY(at >= 0);
            verseStarts.push_back(at);
            at += static_cast<int>(verse.size());
        }
        // Equal lists mean every line starts exactly at a verse: no verse wraps onto two lines,
        // and no two verses share one, so 16 verses give 16 lines.
        QCOMPARE(lineStarts, verseStarts);
        QVERIFY(height <= about->poemLabel->height());
    }

    // The description is not hidden behind the button that overlaps it.
    void descriptionFitsAboveTheButton() {
        AboutWindow* about = openAbout();
        // The room runs from the label's top to the button's top: Label2 at y 336 and the button
        // at y 472 leave 136 pixels, less than the label's own height of 153.
        const QRect room(0, 0, about->descriptionLabel->width(),
                         about->closeButton->y() - about->descriptionLabel->y());
        const QRect needed = about->descriptionLabel->fontMetrics().boundingRect(
            room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, about->descriptionLabel->text());
        QVERIFY2(needed.height() <= room.height(),
                 qPrintable(QStringLiteral("needs %1 px").arg(needed.height())));
    }

    // No scroll bars are shown, but the wheel and the keys still scroll.
    void fredScrollsWithoutScrollBars() {
        // Two hundred lines make the text far taller than the box, so there is room to scroll.
        QStringList lines;
        for (int i = 0; i < 200; ++i) {
            lines << QStringLiteral("@Line %1 of the script.").arg(i);
        }
        form->scriptBox->setPlainText(lines.join(QLatin1Char('\n')));
        QScrollBar* bar = form->scriptBox->verticalScrollBar();
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->value(), 0);
        const QPointF at(50, 50);
        // An angle delta of -120 is one wheel notch downwards; it is sent to the viewport, because
        // that is where a scroll area handles wheel events.
        QWheelEvent wheel(at, form->scriptBox->viewport()->mapToGlobal(at), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form->scriptBox->viewport(), &wheel);
        const int afterWheel = bar->value();
        QVERIFY(afterWheel > 0);
        form->scriptBox->setFocus();
        // Ctrl+End moves the cursor to the last line and scrolls it into view, which lies far past
        // one notch.
        QTest::keyClick(form->scriptBox, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(bar->value() > afterWheel + 100);
    }

    // ---- Keys and focus -----------------------------------------------

    void tabOrder() {
        auto tab = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); };
        // While the scratch box is hidden, Tab skips it and comes back to the script box after
        // Exit.
        const QList<QWidget*> hidden = {form->compressButton, form->aboutButton, form->exitButton,
                                        form->scriptBox};
        for (QWidget* next : hidden) {
            tab();
            QCOMPARE(QApplication::focusWidget(), next);
        }
        revealBob();
        form->scriptBox->setFocus();
        // Once revealed, the scratch box joins the cycle between Exit and the script box.
        const QList<QWidget*> shown = {form->compressButton, form->aboutButton, form->exitButton,
                                       form->scratchBox, form->scriptBox};
        for (QWidget* next : shown) {
            tab();
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void enterInFredCompressesAndCtrlEnterBreaksTheLine() {
        form->scriptBox->setFocus();
        QTest::keyClicks(form->scriptBox, QStringLiteral("in the"));
        // Ctrl+Return only breaks the line; it compresses nothing, so the player stays silent.
        QTest::keyClick(form->scriptBox, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(form->scriptBox, QStringLiteral("end"));
        QVERIFY(player.calls.empty());
        QCOMPARE(form->scriptBox->toPlainText(), QStringLiteral("in the\nend"));

        // Plain Return compresses instead of adding a line, giving one run of two player entries
        // and still only the one typed line feed.
        QTest::keyClick(form->scriptBox, Qt::Key_Return);
        QCOMPARE(player.calls.size(), std::size_t(2));
        const std::string expected = zumbrel::Compress("in the\nend");
        QCOMPARE(form->scriptBox->toPlainText(), QString::fromStdString(expected));
        QCOMPARE(form->scriptBox->toPlainText().count(QLatin1Char('\n')), 1);

        // The keypad Enter compresses too, bringing the player log to four entries, and ends
        // nothing.
        QTest::keyClick(form->scriptBox, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(player.calls.size(), std::size_t(4));
        QCOMPARE(ends, 0);
    }

    void enterGoesToTheFocusedButton() {
        // Compress is the default button, but Return on the focused About button opens About and
        // does not compress.
        pressIn(form->aboutButton, Qt::Key_Return);
        QVERIFY(form->aboutWindow());
        QVERIFY(player.calls.empty());
        form->aboutWindow()->close();
        destroyClosedWindows();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));

        pressIn(form->compressButton, Qt::Key_Return);
        QCOMPARE(player.calls.size(), std::size_t(2)); // one run, not two
        QCOMPARE(ends, 0);

        // Return on the focused Exit button ends the program and runs no compression.
        pressIn(form->exitButton, Qt::Key_Return);
        QCOMPARE(ends, 1);
        QCOMPARE(player.calls.size(), std::size_t(2));
    }

    void enterInBobClicksCompress() {
        revealBob();
        // Return in the scratch box clicks Compress, so the player logs one run.
        pressIn(form->scratchBox, Qt::Key_Return);
        QCOMPARE(player.calls.size(), std::size_t(2));
    }

    void escapeEndsTheProgramFromAnyControl() {
        // Escape ends at once, without compressing and without asking about the unsaved text; each
        // press adds one to ends because ending only counts.
        form->scriptBox->setPlainText(QStringLiteral("unsaved text"));
        pressIn(form->scriptBox, Qt::Key_Escape);
        QCOMPARE(ends, 1);
        QCOMPARE(player.calls.size(), std::size_t(0));
        pressIn(form->compressButton, Qt::Key_Escape);
        QCOMPARE(ends, 2);
        revealBob();
        pressIn(form->scratchBox, Qt::Key_Escape);
        QCOMPARE(ends, 3);
    }

    // Access keys click their button the way a mouse click does, after the
    // button has shown itself pressed for a moment.
    void accessKeys() {
        form->scriptBox->setFocus();
        QTest::keyClick(form->scriptBox, Qt::Key_A, Qt::AltModifier);
        // The QTRY forms wait in the event loop, because the click comes only after the button has
        // shown itself pressed.
        QTRY_VERIFY(form->aboutWindow());
        QCOMPARE(ends, 0);
        form->aboutWindow()->close();
        destroyClosedWindows();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->scriptBox->setFocus();
        QTest::keyClick(form->scriptBox, Qt::Key_X, Qt::AltModifier);
        QTRY_COMPARE(ends, 1);
        // Alt+X ends the program without touching the empty text or starting a compression.
        QVERIFY(form->scriptBox->toPlainText().isEmpty());
        QVERIFY(player.calls.empty());
    }

    void aboutKeys() {
        AboutWindow* about = openAbout();
        QPointer<AboutWindow> watch(about);
        // Escape does not close About: the QPointer is still set after the flush.
        QTest::keyClick(about->closeButton, Qt::Key_Escape);
        destroyClosedWindows();
        QVERIFY(watch && watch->isVisible());

        // Return clicks the focused default close button; the window is deleted once the deferred
        // delete is flushed, so the watch turns null.
        QTest::keyClick(about->closeButton, Qt::Key_Return);
        destroyClosedWindows();
        QVERIFY(!watch);

        about = openAbout();
        watch = about;
        // Space clicks the button as well; the main window stays open and the program does not
        // end.
        QTest::keyClick(about->closeButton, Qt::Key_Space);
        destroyClosedWindows();
        QVERIFY(!watch);
        QVERIFY(form->isVisible());
        QCOMPARE(ends, 0);
    }

    // ---- Compression --------------------------------------------------

    void compressionDrivesFredBobBarAndSound() {
        revealBob();
        // Records every value the window sets on the bar during one run.
        QSignalSpy values(form.get(), &MainWindow::progressValueSet);
        form->scriptBox->setPlainText(QStringLiteral("@The end."));
        form->compressButton->click();

        // "@The " becomes [15 14] and "end" becomes [16 74], while the final dot stays as typed.
        QCOMPARE(form->scriptBox->toPlainText(), QStringLiteral("[15 14][16 74]."));
        QCOMPARE(form->scratchBox->text(), QStringLiteral("spi"));
        QVERIFY(messages.texts.isEmpty());
        QCOMPARE(ends, 0);
        QCOMPARE(form->progressBar->value(), 0);
        const std::vector<std::string> sound = {"file Finished.wav", "play"};
        QCOMPARE(player.calls, sound);

        // 0, then 1 to 100 in steps of one, then 100 again and back to 0.
        QList<float> expected = {0.0f};
        // The expected list is 0, then 1 to 100, then 100 and 0 again: 103 values in all, with the
        // bar left at 0 when the run ends.
        for (int i = 1; i <= 100; ++i) {
            expected << float(i);
        }
        expected << 100.0f << 0.0f;
        QList<float> got;
        // Each spy entry is the argument list of one signal; its first element is the value that
        // was set.
        for (const QList<QVariant>& call : values) {
            got << call.at(0).toFloat();
        }
        QCOMPARE(got, expected);
    }

    void compressionOfAScriptMatchesTheEngine() {
        const QString script = QStringLiteral(
            "@The end.[03 00]\n@Well... in the house I don't know what's up![13 02]\n\n"
            "@Isn't it strange? Über café – “quotes” [15 01] [1c 02]\n");
        form->scriptBox->setPlainText(script);
        form->compressButton->click();
        const QString once = form->scriptBox->toPlainText();
        // toStdString gives UTF-8, so the window and the engine are fed the same bytes, umlauts
        // and curly quotes included.
        QCOMPARE(once, QString::fromStdString(zumbrel::Compress(script.toStdString())));
        QVERIFY(once != script);
        // A second run leaves the compressed text unchanged, because it holds no phrase left to
        // shorten.
        form->compressButton->click();
        QCOMPARE(form->scriptBox->toPlainText(), once);

        form->scriptBox->clear();
        // Compressing an empty box leaves it empty and still writes "spi" to the scratch box.
        form->compressButton->click();
        QVERIFY(form->scriptBox->toPlainText().isEmpty());
        QCOMPARE(form->scratchBox->text(), QStringLiteral("spi"));
    }

    // Characters that no phrase touches come out as they went in, also the
    // ones that the box's plain-text view would turn into a space or a line
    // break: the window gives the same text as the command-line tool.
    void compressionKeepsEveryOtherCharacter() {
        const QString script =
            QStringLiteral("@The end.\u00A0in the town\u2028I'm here.\u00A0\n[03]");
        form->scriptBox->setPlainText(script);
        form->compressButton->click();
        const std::string expected = zumbrel::Compress(script.toStdString());
        // The document holds a line break as a paragraph separator.
        QString raw = form->scriptBox->document()->toRawText();
        raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        QCOMPARE(raw, QString::fromStdString(expected));
        // Both no-break spaces and the one line separator come out of the compression as they went
        // in.
        QCOMPARE(raw.count(QChar::Nbsp), 2);
        QCOMPARE(raw.count(QChar::LineSeparator), 1);
    }

    void undoBringsBackTheTextFromBeforeTheCompression() {
        const QString before = QStringLiteral("@The end.\n@Well, in the house...");
        form->scriptBox->setFocus();
        QTest::keyClicks(form->scriptBox, QStringLiteral("@The end."));
        QTest::keyClick(form->scriptBox, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(form->scriptBox, QStringLiteral("@Well, in the house..."));
        QCOMPARE(form->scriptBox->toPlainText(), before);
        QTest::keyClick(form->scriptBox, Qt::Key_Return);
        QVERIFY(form->scriptBox->toPlainText() != before);

        // One Ctrl+Z brings back the whole text from before, so the compression is a single undo
        // step; Ctrl+Shift+Z redoes it.
        QTest::keyClick(form->scriptBox, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->scriptBox->toPlainText(), before);
        QTest::keyClick(form->scriptBox, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(form->scriptBox->toPlainText(),
                 QString::fromStdString(zumbrel::Compress(before.toStdString())));
    }

    // ---- Hidden keywords ----------------------------------------------

    void zorbEndsTheProgramAfterItsMessage() {
        revealBob();
        // Starts at -1, so a hook that never runs cannot pass for zero.
        int endsWhileShown = -1;
        messages.onMessage = [&](const QString&) { endsWhileShown = ends; };
        form->scratchBox->setFocus();
        // "Zor" alone shows nothing; only the text "Zorb" does.
        QTest::keyClicks(form->scratchBox, QStringLiteral("Zor"));
        QVERIFY(messages.texts.isEmpty());
        QTest::keyClicks(form->scratchBox, QStringLiteral("b"));
        QCOMPARE(form->scratchBox->text(), QStringLiteral("Zorb"));
        QCOMPARE(messages.texts, QStringList{kZorbMessage});
        // Zero while the message is up means the program ends only after the message has been
        // answered.
        QCOMPARE(endsWhileShown, 0);
        QCOMPARE(ends, 1);
    }

    void nearMissesDoNothing_data() {
        QTest::addColumn<QString>("typed");
        // Near misses differ in case, spacing or punctuation, or lack the space inside "Frizzled
        // Plums"; none may show a message or end the program.
        for (const char* text : {"zorb", "ZORB", " Zorb", "Zorb.", "vask", "Vask ",
                                 "Frizzled plums", "Frizzled Plums ", "FrizzledPlums"}) {
            QTest::newRow(text) << QString::fromLatin1(text);
        }
    }

    // Entered in one piece, as a paste does it: typing letter by letter
    // would pass through the keyword on the way.
    void nearMissesDoNothing() {
        QFETCH(QString, typed);
        revealBob();
        form->scratchBox->setFocus();
        form->scratchBox->insert(typed);
        // The whole string arrives in one edit, so the text never becomes a keyword on the way.
        QCOMPARE(form->scratchBox->text(), typed);
        QVERIFY(messages.texts.isEmpty());
        QCOMPARE(ends, 0);
    }

    void vaskShowsEachTimeTheTextBecomesIt() {
        revealBob();
        form->scratchBox->setFocus();
        // Typing "Vaskx" passes through "Vask" once and shows the message; the "x" matches
        // nothing.
        QTest::keyClicks(form->scratchBox, QStringLiteral("Vaskx"));
        QCOMPARE(messages.texts, QStringList{kVaskMessage});
        // Backspace makes the text "Vask" again, and the message shows a second time, because the
        // check runs on every change.
        QTest::keyClick(form->scratchBox, Qt::Key_Backspace);
        QCOMPARE(form->scratchBox->text(), QStringLiteral("Vask"));
        QCOMPARE(messages.texts, (QStringList{kVaskMessage, kVaskMessage}));
        QCOMPARE(ends, 0);
    }

    void frizzledPlums() {
        revealBob();
        form->scratchBox->setFocus();
        // Typed letter by letter, only the full text matches, so the message shows once and the
        // program goes on.
        QTest::keyClicks(form->scratchBox, QStringLiteral("Frizzled Plums"));
        QCOMPARE(messages.texts, QStringList{kPlumsMessage});
        QCOMPARE(ends, 0);
    }

    // A program write calls the change handler also when it writes the text
    // that the box already holds.
    void everyWriteToBobRunsTheCheck() {
        int changes = 0;
        // Wraps the scratch box, and the lambda counts each call of the change handler.
        zumbrel::gui::LineField field(*form->scratchBox, [&] { ++changes; });
        field.SetText("Vask");
        // Writing the same "Vask" again still counts as a change, making two.
        field.SetText("Vask");
        QCOMPARE(changes, 2);
        // Start 1 and length 2 in "Vask" select "as"; replacing that with "ee" gives "Veek" and a
        // third change.
        field.SetSelStart(1);
        field.SetSelLength(2);
        QCOMPARE(field.SelText(), std::string("as"));
        field.SetSelText("ee");
        QCOMPARE(form->scratchBox->text(), QStringLiteral("Veek"));
        QCOMPARE(changes, 3);

        // A bar with no change handler; the float value written is read back as 41 and shown as
        // the integer 41.
        zumbrel::gui::BarField bar(*form->progressBar, nullptr);
        bar.SetValue(41.0f);
        QCOMPARE(bar.Value(), 41.0f);
        QCOMPARE(form->progressBar->value(), 41);
    }

    // ---- Logo counter and the About window ----------------------------

    void logoCounterCountsWithinOneOpening() {
        AboutWindow* about = openAbout();
        QTest::mouseDClick(about->logo, Qt::LeftButton);
        QTest::mouseDClick(about->logo, Qt::LeftButton);
        QCOMPARE(about->logoClicks, qint16(2));
        // Closing destroys this About window, so aboutWindow() turns null and the next opening
        // starts counting from zero.
        about->closeButton->click();
        destroyClosedWindows();
        QVERIFY(form->aboutWindow() == nullptr);

        about = openAbout();
        QCOMPARE(about->logoClicks, qint16(0));
        QTest::mouseDClick(about->logo, Qt::LeftButton);
        QVERIFY(messages.texts.isEmpty());
        QVERIFY(!form->scratchBox->isVisible());

        bool bobShownDuringMessage = true;
        // Records whether the scratch box is visible at the moment the logo message is up.
        messages.onMessage = [&](const QString&) {
            bobShownDuringMessage = form->scratchBox->isVisible();
        };
        QTest::mouseDClick(about->logo, Qt::LeftButton);
        QVERIFY(messages.texts.isEmpty());
        QTest::mouseDClick(about->logo, Qt::LeftButton);
        QCOMPARE(messages.texts, QStringList{kLogoMessage});
        // The message comes before the scratch box is shown; it becomes visible only afterwards.
        QVERIFY(!bobShownDuringMessage);
        QVERIFY(form->scratchBox->isVisible());

        // A fourth double click shows no further message.
        QTest::mouseDClick(about->logo, Qt::LeftButton);
        QCOMPARE(messages.texts.size(), 1);

        // Closing the About window does not hide Bob again.
        about->close();
        destroyClosedWindows();
        QVERIFY(form->scratchBox->isVisible());
    }

    void logoCounterStopsAtItsLargestValue() {
        AboutWindow* about = openAbout();
        // logoClicks is a qint16, so 32767 is its largest value.
        about->logoClicks = 32766;
        QTest::mouseDClick(about->logo, Qt::LeftButton);
        QCOMPARE(about->logoClicks, qint16(32767));
        QTest::mouseDClick(about->logo, Qt::LeftButton);
        // The counter stays at its largest value instead of wrapping to a negative number, and
        // since it never equals three again, no message comes and the box stays hidden.
        QCOMPARE(about->logoClicks, qint16(32767));
        QVERIFY(messages.texts.isEmpty());
        QVERIFY(!form->scratchBox->isVisible());
    }

    void aboutTwiceMakesOneWindow() {
        AboutWindow* first = openAbout();
        form->activateWindow();
        // A second About click reuses the open window: the same pointer comes back, and only one
        // AboutWindow exists among the top-level widgets.
        AboutWindow* second = openAbout();
        QCOMPARE(first, second);
        int abouts = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            abouts += qobject_cast<AboutWindow*>(window) ? 1 : 0;
        }
        QCOMPARE(abouts, 1);
        QVERIFY(form->isVisible() && first->isVisible());
    }

    void logoAfterTheMainWindowClosedShowsItAgain() {
        AboutWindow* about = openAbout();
        // Closing the main window hides it but does not end the program while About is open.
        form->close();
        QVERIFY(!form->isVisible());
        QVERIFY(about->isVisible());
        QCOMPARE(ends, 0);
        for (int i = 0; i < 3; ++i) {
            QTest::mouseDClick(about->logo, Qt::LeftButton);
        }
        // The logo message still comes, and the main window shows itself again with the scratch
        // box visible.
        QCOMPARE(messages.texts, QStringList{kLogoMessage});
        QVERIFY(form->isVisible());
        QVERIFY(form->scratchBox->isVisible());
    }

    // ---- Sound file lookup --------------------------------------------

    void soundIsFoundHereThenInTheResources() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString old = QDir::currentPath();
        // The current folder is made empty, so at first no local Finished.wav exists.
        QVERIFY(QDir::setCurrent(folder.path()));
        // Temporary files would land in an empty folder of their own.
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        const QByteArray oldTemp = qgetenv("TMPDIR");
        // The temporary folder points at an empty folder of its own, so any temporary file written
        // during Play would show up there.
        qputenv("TMPDIR", temporary.path().toLocal8Bit());

        // The built-in chime plays straight from the resources.
        zumbrel::gui::SoundPlayer sound;
        sound.SetFileName("Finished.wav");
        // With no local file, the source falls back to the built-in resource.
        const QUrl builtIn = sound.resolvedSource();
        QCOMPARE(builtIn.scheme(), QStringLiteral("qrc"));
        // A qrc URL's path with ':' in front is the resource's file name for QFile.
        QFile resource(QLatin1Char(':') + builtIn.path());
        QVERIFY(resource.open(QIODevice::ReadOnly));
        // The file holds more than the 44 bytes of a plain WAV header, so it carries sound data,
        // and it starts with the RIFF tag.
        QVERIFY(resource.size() > 44);
        QCOMPARE(resource.read(4), QByteArray("RIFF"));
        sound.Play();
        // The temporary folder is still empty after Play, so the resource is played without being
        // copied out to a file.
        QCOMPARE(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{});

        QFile local(folder.filePath(QStringLiteral("Finished.wav")));
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.write("RIFF");
        local.close();
        // A file of that name in the current folder takes precedence over the resource, and it is
        // given by its absolute path.
        QCOMPARE(sound.resolvedSource(), QUrl::fromLocalFile(QFileInfo(local).absoluteFilePath()));

        sound.SetFileName("Nowhere.wav");
        // A name found neither locally nor in the resources resolves to an empty URL.
        QVERIFY(sound.resolvedSource().isEmpty());
        sound.Play(); // nothing to play: no error

        // The temporary folder setting is put back as it was, removed if it was unset before.
        if (oldTemp.isNull()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", oldTemp);
        }
        QVERIFY(QDir::setCurrent(old));
    }
};

// QTEST_MAIN creates the QApplication and runs every test slot; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ZumbrelWindowTests)
#include "zumbrel_gui_tests.moc"
