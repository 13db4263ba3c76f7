/*
 * Builds the main window: the script box Fred, the Compress, About and Exit buttons, the hidden
 * line box Bob, the progress bar and a hidden place-holder, all at fixed positions in a window of
 * fixed size. Fred, Bob and the bar are wrapped in adapter fields, and RunCompression works on the
 * controls only through those. Enter and Esc are handled twice: by an event filter on Fred, and by
 * the window's own key handler for keys that other controls leave alone. The About window is made
 * on demand and watched through a QPointer because it deletes itself when closed. Its signal
 * reveals Bob, and each change of Bob's text is checked against a few fixed phrases.
 */
#include "form1.h"

#include "form2.h"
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

bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

// The flags leave out the maximize button, which suits the fixed size set in createWidgets.
Form1::Form1(Messages& messages, zumbrel::MediaPlayer& player, std::function<void()> endProgram)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      messages_(messages), player_(player), endProgram_(std::move(endProgram)) {
    createWidgets();
    connectWidgets();
}

// QPointer turns null once the About window has deleted itself on close, so this delete then does
// nothing and never frees the window twice.
Form1::~Form1() {
    // The About window is a separate top-level window; it goes with us.
    delete about_.data();
}

void Form1::createWidgets() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Zumbrel"));
    setWindowIcon(QIcon(QStringLiteral(":/zumbrel/zumbrel.png")));
    setFixedSize(px(6795), px(4380));

    Label1 = new QLabel(QStringLiteral("Text:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(0, 0, 2055, 255));

    Fred = new QPlainTextEdit(this);
    Fred->setObjectName(QStringLiteral("Fred"));
    Fred->setGeometry(twipsRect(0, 240, 6735, 3015));
    Fred->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A run of text without spaces still breaks inside the word, so nothing runs past the right
    // edge of a box that has no horizontal scroll bar.
    Fred->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // No scroll bars: the wheel and the keys still scroll the text.
    Fred->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Fred->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves the focus to the next control instead of putting a tab character into the script.
    Fred->setTabChangesFocus(true);

    Command1 = new QPushButton(QStringLiteral("Compress"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(1680, 3360, 1215, 495));
    Command1->setDefault(true);

    Command2 = new QPushButton(QStringLiteral("&About"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(twipsRect(2880, 3360, 1215, 495));

    Command3 = new QPushButton(QStringLiteral("E&xit"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setGeometry(twipsRect(4080, 3360, 1215, 495));

    // A focused button takes Enter itself.
    for (QPushButton* button : {Command1, Command2, Command3}) {
        button->setAutoDefault(true);
    }

    Bob = new QLineEdit(this);
    Bob->setObjectName(QStringLiteral("Bob"));
    Bob->setGeometry(twipsRect(0, 3360, 1575, 495));
    // Bob stays hidden until RevealBob, but it already works as a field for the compression.
    Bob->hide();

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(twipsRect(0, 3960, 6735, 375));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    MediaPlayer1 = new QWidget(this);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    MediaPlayer1->setGeometry(twipsRect(5640, 3360, 615, 495));
    MediaPlayer1->hide();

    setTabOrder(Fred, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    // A hidden widget takes no focus, so Bob sits at the end of the chain but is skipped until it
    // is shown.
    setTabOrder(Command3, Bob);
    Fred->setFocus();

    // The adapters hold references to the controls, so they must be made after them. bobField_
    // runs Bob_Change on every write, so text that a compression writes into Bob gets the same
    // checks as typed text.
    fredField_ = std::make_unique<PlainTextField>(*Fred);
    bobField_ = std::make_unique<LineField>(*Bob, [this] { Bob_Change(); });
    barField_ = std::make_unique<BarField>(*ProgressBar1,
                                           [this](float value) { emit progressValueSet(value); });
}

void Form1::connectWidgets() {
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    // This path covers the user's typing. LineField blocks this signal while it writes and calls
    // the handler itself, so each write runs Bob_Change once.
    connect(Bob, &QLineEdit::textChanged, this, &Form1::Bob_Change);
    Fred->installEventFilter(this);
}

// Fred would take Enter as a new line and ignore Esc, so the filter catches both keys before Fred
// does. Returning true keeps them from Fred. Ctrl+Enter is the only way left to type a line break.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Fred && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isEnter(key)) {
            if (key->modifiers() & Qt::ControlModifier) {
                Fred->insertPlainText(QStringLiteral("\n"));
            } else {
                Command1->click();
            }
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            Command3->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::keyPressEvent(QKeyEvent* event) {
    // Keys that the focused control left alone: Enter is the default
    // button's, Esc the cancel button's.
    if (isEnter(event)) {
        Command1->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        Command3->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form1::Command1_Click() {
    // The compression gets Fred, Bob and the bar only through the adapters; each bar value it
    // writes is also sent out as progressValueSet.
    zumbrel::RunCompression(*fredField_, *bobField_, *barField_, player_);
}

void Form1::Command2_Click() {
    // A null pointer means the window was never opened or has deleted itself on close. A new Form2
    // then starts with its logo counter at zero and gets its own connection.
    if (!about_) {
        about_ = new Form2(messages_);
        connect(about_, &Form2::bobRevealRequested, this, &Form1::RevealBob);
    }
    // When the window is already open, raise and activateWindow bring it in front and give it the
    // focus instead of opening a second one.
    about_->show();
    about_->raise();
    about_->activateWindow();
}

Form2* Form1::aboutWindow() const {
    return about_.data();
}

void Form1::Command3_Click() {
    endProgram();
}

void Form1::Bob_Change() {
    const QString text = Bob->text();
    // The whole text must match exactly, with case, so typing that passes through a phrase, for
    // example while typing a longer one, fires it at the moment it matches.
    if (text == QStringLiteral("Zorb")) {
        messages_.inform(this, QStringLiteral("Goodbye Exit. You have entered with courage."));
        // The message comes first; the program ends right after it.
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

void Form1::RevealBob() {
    Bob->show();
    if (!isVisible()) {
        show();
    }
}

void Form1::endProgram() {
    // A supplied endProgram_ takes over completely; the fallback below runs only when it is empty.
    if (endProgram_) {
        endProgram_();
        return;
    }
    // Every window goes at once, without questions; the event loop ends.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        window->hide();
    }
    // All top-level windows are hidden first, so none stays on screen while the event loop winds
    // down with status 0.
    QCoreApplication::exit(0);
}

} // namespace zumbrel::gui
