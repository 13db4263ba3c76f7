/*
 * Builds the program's main window, a fixed-size form with controls placed from a twips table: a
 * script box, three buttons, a hidden scratch line, a progress bar and a hidden player spot.
 * Compress passes RunCompression adapter fields that wrap the script box, scratch line and
 * progress bar, along with the injected player. Enter and Esc map to Compress and Exit both inside
 * the script box, through an event filter, and on the window itself. The About window is made on
 * first use and can ask for the scratch line to be shown. Ending goes through the injected
 * callback when one is given.
 */
#include "main_window.h"

#include "about_window.h"
#include "design_font.h"
#include "twips.h"

#include "zumbrel/run.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

namespace zumbrel::gui {

namespace {

// Both the main Return key and the keypad Enter key count, so either one triggers Compress.
bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Where the window's controls sit, in twips. Each line names the control's
// member and its documented name.
struct MainLayout {
    Twips window;         // Form1 (its client area)
    Twips textLabel;      // Label1
    Twips scriptBox;      // Fred
    Twips compressButton; // Command1
    Twips aboutButton;    // Command2
    Twips exitButton;     // Command3
    Twips scratchBox;     // Bob
    Twips progressBar;    // ProgressBar1
    Twips playerPlace;    // MediaPlayer1
};

// Each value is divided by 15 and truncated by twipsRect. The window's 6795 by 4380 twips become
// 453 by 292 pixels, and the Compress button at 1680, 3360 with size 1215 by 495 becomes 81 by 33
// pixels at 112, 224.
constexpr MainLayout kLayout{
    .window = {0, 0, 6795, 4380},
    .textLabel = {0, 0, 2055, 255},
    .scriptBox = {0, 240, 6735, 3015},
    .compressButton = {1680, 3360, 1215, 495},
    .aboutButton = {2880, 3360, 1215, 495},
    .exitButton = {4080, 3360, 1215, 495},
    .scratchBox = {0, 3360, 1575, 495},
    .progressBar = {0, 3960, 6735, 375},
    .playerPlace = {5640, 3360, 615, 495},
};

} // namespace

// The flags give a title bar with only the system menu, minimize and close buttons, so there is no
// maximize button. createWidgets must run before connectWidgets, which uses the widget pointers it
// sets.
MainWindow::MainWindow(Messages& messages, zumbrel::MediaPlayer& player,
                       std::function<void()> endProgram)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      messages_(messages), player_(player), endProgram_(std::move(endProgram)) {
    createWidgets();
    connectWidgets();
}

// about_ is a QPointer, so it reads null once the About window has been destroyed elsewhere, and
// deleting null does nothing.
MainWindow::~MainWindow() {
    // The About window is a separate top-level window; it goes with us.
    delete about_.data();
}

void MainWindow::createWidgets() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Zumbrel"));
    setWindowIcon(QIcon(QStringLiteral(":/zumbrel/zumbrel.png")));
    setFont(designFont());
    // Only the size of the window entry is used, and the window cannot be resized.
    setFixedSize(twipsRect(kLayout.window).size());

    textLabel = new QLabel(QStringLiteral("Text:"), this);
    textLabel->setObjectName(QStringLiteral("Label1"));
    textLabel->setGeometry(twipsRect(kLayout.textLabel));

    scriptBox = new QPlainTextEdit(this);
    scriptBox->setObjectName(QStringLiteral("Fred"));
    scriptBox->setGeometry(twipsRect(kLayout.scriptBox));
    // Lines wrap at the box's width: at word boundaries where possible, and inside a word that is
    // wider than a line.
    scriptBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    scriptBox->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // No scroll bars: the wheel and the keys still scroll the text.
    scriptBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scriptBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves focus along the tab order set below instead of typing a tab character.
    scriptBox->setTabChangesFocus(true);

    compressButton = new QPushButton(QStringLiteral("Compress"), this);
    compressButton->setObjectName(QStringLiteral("Command1"));
    compressButton->setGeometry(twipsRect(kLayout.compressButton));
    // Compress is the default button, and the window's own Enter handling below mirrors that.
    compressButton->setDefault(true);

    aboutButton = new QPushButton(QStringLiteral("&About"), this);
    aboutButton->setObjectName(QStringLiteral("Command2"));
    aboutButton->setGeometry(twipsRect(kLayout.aboutButton));

    exitButton = new QPushButton(QStringLiteral("E&xit"), this);
    exitButton->setObjectName(QStringLiteral("Command3"));
    exitButton->setGeometry(twipsRect(kLayout.exitButton));

    // A focused button takes Enter itself.
    for (QPushButton* button : {compressButton, aboutButton, exitButton}) {
        button->setAutoDefault(true);
    }

    scratchBox = new QLineEdit(this);
    scratchBox->setObjectName(QStringLiteral("Bob"));
    scratchBox->setGeometry(twipsRect(kLayout.scratchBox));
    // The scratch line stays hidden until revealScratchBox shows it.
    scratchBox->hide();

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar->setGeometry(twipsRect(kLayout.progressBar));
    // The bar runs from 0 to 100 and shows no percentage text.
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);

    playerPlace = new QWidget(this);
    playerPlace->setObjectName(QStringLiteral("MediaPlayer1"));
    playerPlace->setGeometry(twipsRect(kLayout.playerPlace));
    playerPlace->hide();

    // The tab order ends at the scratch line, which can take focus only once it is shown, since
    // hidden widgets take none.
    setTabOrder(scriptBox, compressButton);
    setTabOrder(compressButton, aboutButton);
    setTabOrder(aboutButton, exitButton);
    setTabOrder(exitButton, scratchBox);
    scriptBox->setFocus();

    // The fields keep references to the widgets, so they can only be made after the widgets exist.
    // The progress field re-emits every value it is given as progressValueSet.
    scriptField_ = std::make_unique<PlainTextField>(*scriptBox);
    scratchField_ = std::make_unique<LineField>(*scratchBox, [this] { scratchBoxChanged(); });
    progressField_ = std::make_unique<BarField>(
        *progressBar, [this](float value) { emit progressValueSet(value); });
}

void MainWindow::connectWidgets() {
    connect(compressButton, &QPushButton::clicked, this, &MainWindow::compressClicked);
    connect(aboutButton, &QPushButton::clicked, this, &MainWindow::aboutClicked);
    connect(exitButton, &QPushButton::clicked, this, &MainWindow::exitClicked);
    connect(scratchBox, &QLineEdit::textChanged, this, &MainWindow::scratchBoxChanged);
    // The filter sees the script box's keys before the box does; otherwise the box would take
    // Enter as a new line.
    scriptBox->installEventFilter(this);
}

// In the script box, Enter without Ctrl clicks Compress, Ctrl+Enter inserts a line break, and Esc
// clicks Exit. Returning true consumes the key, so the box never sees it. Other keys and other
// objects go to the base filter.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scriptBox && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isEnter(key)) {
            if (key->modifiers() & Qt::ControlModifier) {
                scriptBox->insertPlainText(QStringLiteral("\n"));
            } else {
                compressButton->click();
            }
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            exitButton->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Keys that the focused control left alone: Enter is the default
    // button's, Esc the cancel button's.
    if (isEnter(event)) {
        compressButton->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        exitButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Compression works only through the three fields and the player, never through the widgets
// directly.
void MainWindow::compressClicked() {
    zumbrel::RunCompression(*scriptField_, *scratchField_, *progressField_, player_);
}

// The About window is created once and then reused. Because about_ goes null if that window is
// destroyed, a fresh one is made and connected on the next click. Show, raise and activate bring
// it to the front even when it is already open.
void MainWindow::aboutClicked() {
    if (!about_) {
        about_ = new AboutWindow(messages_);
        connect(about_, &AboutWindow::scratchBoxRevealRequested, this,
                &MainWindow::revealScratchBox);
    }
    about_->show();
    about_->raise();
    about_->activateWindow();
}

// Null until the first About click, and again after that window is destroyed.
AboutWindow* MainWindow::aboutWindow() const {
    return about_.data();
}

void MainWindow::exitClicked() {
    endProgram();
}

// Only exact, case-sensitive matches of the whole text against three fixed texts show a message.
// inform returns once the box is dismissed, so the first match ends the program only after that.
// Any other text does nothing.
void MainWindow::scratchBoxChanged() {
    const QString text = scratchBox->text();
    if (text == QStringLiteral("Zorb")) {
        messages_.inform(this, QStringLiteral("Goodbye Exit. You have entered with courage."));
        endProgram();
    } else if (text == QStringLiteral("Vask")) {
        messages_.inform(this, QStringLiteral("I love Quorra Vintle with all my heart."));
    } else if (text == QStringLiteral("Frizzled Plums")) {
        messages_.inform(
            this, QStringLiteral(
                      "Wow, you're really creative. How you found this is beyond me. Guess what? "
                      "I live in New Hampshire, I'm concidered a 'cool nerd', and I ski. Since I "
                      "don't think anybody will read this, I can say anything, right? Well, I "
                      "don't have anything to say. Oh, well."));
    }
}

// Calling this again only re-shows an already visible box and window, which has no further effect.
void MainWindow::revealScratchBox() {
    scratchBox->show();
    if (!isVisible()) {
        show();
    }
}

// An injected callback takes over entirely. Otherwise every top-level window is hidden, and the
// event loop is told to stop with code 0 once control returns to it.
void MainWindow::endProgram() {
    if (endProgram_) {
        endProgram_();
        return;
    }
    // Every window goes at once, without questions; the event loop ends.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        window->hide();
    }
    QCoreApplication::exit(0);
}

} // namespace zumbrel::gui
