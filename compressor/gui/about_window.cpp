/*
 * Builds a fixed-size window with a black background that holds a word-wrapped poem label, a
 * scaled logo image, a description label, a default close button and two one-pixel rules, all
 * placed from one twips layout table. The constructor first creates the widgets and then connects
 * them: the close button closes the window, and the logo's double-click signal feeds a click
 * counter. The poem is joined into one string with runs of blanks instead of line breaks, so word
 * wrap moves each verse onto its own line. The third double-click on the logo shows a message
 * through the shared Messages object and emits a request to reveal the scratch box.
 */
#include "about_window.h"

#include "design_font.h"
#include "messages.h"
#include "twips.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

#include <limits>

namespace zumbrel::gui {

namespace {

// poemText appends each verse followed by its count of blanks; the last verse has 0 because no
// verse follows it.
struct Verse {
    const char* text;
    int spaces; // blanks after the verse, enough to push the next one down
};

// Sung to a certain well-known tune from 1987.
constexpr Verse kPoem[] = {
    {"We're no strangers to the ROM, my friend,", 37},
    {"You know the text bank's got a bitter end.", 39},
    {"Perrin wrote a squeezer, quick and neat,", 42},
    {"Now seven-char codes make the script complete.", 27},
    {"Never gonna pad your lines out,", 54},
    {"Never gonna leave a byte in doubt,", 50},
    {"Never gonna need a link to fit,", 57},
    {"Just press Compress and that is it!", 51},
    {"Hexadoodle, Tilemancer, hear me sing,", 43},
    {"Byteshroom and Ramblesnax, you know the thing:", 24},
    {"\" in the \" shrinks down to [15 01],", 51},
    {"And every other phrase gets squashed for fun.", 32},
    {"Never gonna blow your pointer space,", 44},
    {"Never gonna push a line out of place,", 46},
    {"Hats off to Perrin, ruler of the hex,", 50},
    {"Zaaappo! Now go on and hack the next!", 0},
};

// Where the window's controls sit, in twips, with the documented names. The
// two rules are one pixel high and one pixel longer than their twips length.
struct AboutLayout {
    Twips window;           // Form2 (its client area)
    Twips poemLabel;        // Label1
    Twips logo;             // Image1
    Twips descriptionLabel; // Label2
    Twips closeButton;      // Command1
    Twips upperRule;        // Line1
    Twips lowerRule;        // Line2
};

// Each rule has a height of 0 here, and ruleRect ignores that height, so its pixel height comes
// only from ruleRect.
constexpr AboutLayout kLayout{
    .window = {0, 0, 4170, 7620},
    .poemLabel = {0, 0, 4455, 3975},
    .logo = {0, 3960, 4095, 930},
    .descriptionLabel = {0, 5040, 4095, 2295},
    .closeButton = {2040, 7080, 1815, 495},
    .upperRule = {0, 3960, 4080, 0},
    .lowerRule = {0, 4920, 4200, 0},
};

// The result is always one pixel tall, and its width is the converted length plus one, so the rule
// also covers the pixel at its far end.
QRect ruleRect(const Twips& t) {
    return QRect(px(t.left), px(t.top), px(t.width) + 1, 1);
}

} // namespace

// The signal fires only on a left-button double-click, but the event always reaches QLabel
// afterwards, so the base class still handles it.
void ImageBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit doubleClicked();
    }
    QLabel::mouseDoubleClickEvent(event);
}

// Returns the verses one per entry without the padding blanks; poemText is the padded form that
// the label shows.
QStringList AboutWindow::poemVerses() {
    QStringList verses;
    for (const Verse& verse : kPoem) {
        verses << QString::fromUtf8(verse.text);
    }
    return verses;
}

// Verses are separated by blanks, not newlines. For example, the first verse is followed by 37
// spaces, and with word wrap on, those spaces push the second verse down.
QString AboutWindow::poemText() {
    QString text;
    for (const Verse& verse : kPoem) {
        text += QString::fromUtf8(verse.text);
        text += QString(verse.spaces, QLatin1Char(' '));
    }
    return text;
}

QString AboutWindow::descriptionText() {
    return QStringLiteral(
        "This poem is a parody that says it all. Zumbrel can recompress text before it is "
        "inserted into the EarthBound ROM, so text messages can be 20% to 80% larger without "
        "the use of links. Perrin Ashgrove wrote it. Please post comments on the ROM-hacking "
        "forum, not by e-mail. My current e-mail address is p.ashgrove@example.com. Enjoy!");
}

// The second family is used only when the font database does not list the first one at the time of
// the call.
QString AboutWindow::poemFontFamily() {
    const QString wanted = QStringLiteral("Times New Roman");
    return QFontDatabase::families().contains(wanted) ? wanted : QStringLiteral("Liberation Serif");
}

AboutWindow::AboutWindow(Messages& messages)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      messages_(messages) {
    // Closing the window also deletes it, so no caller may use its pointer after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    // Must run before connectWidgets, which dereferences closeButton and logo.
    createWidgets();
    connectWidgets();
}

void AboutWindow::createWidgets() {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("About Zumbrel"));
    setWindowIcon(QIcon(QStringLiteral(":/zumbrel/kestrow.png")));
    setFont(designFont());
    // The window cannot be resized, because the layout uses fixed twips positions.
    setFixedSize(twipsRect(kLayout.window).size());
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    poemLabel = new QLabel(poemText(), this);
    poemLabel->setObjectName(QStringLiteral("Label1"));
    poemLabel->setGeometry(twipsRect(kLayout.poemLabel));
    QFont serif(poemFontFamily(), 9, QFont::Normal, false);
    serif.setUnderline(false);
    serif.setStrikeOut(false);
    poemLabel->setFont(serif);
    // This copies the black palette, so the label's autofilled background stays black and only its
    // text colour changes.
    QPalette grey = black;
    grey.setColor(QPalette::WindowText, QColor(224, 224, 224));
    poemLabel->setPalette(grey);
    poemLabel->setAutoFillBackground(true);
    poemLabel->setTextFormat(Qt::PlainText);
    poemLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    poemLabel->setWordWrap(true);

    logo = new ImageBox(this);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setGeometry(twipsRect(kLayout.logo));
    logo->setPixmap(QPixmap(QStringLiteral(":/zumbrel/logo.jpg")));
    logo->setScaledContents(true);

    descriptionLabel = new QLabel(descriptionText(), this);
    descriptionLabel->setObjectName(QStringLiteral("Label2"));
    descriptionLabel->setGeometry(twipsRect(kLayout.descriptionLabel));
    QPalette white = black;
    white.setColor(QPalette::WindowText, Qt::white);
    descriptionLabel->setPalette(white);
    descriptionLabel->setAutoFillBackground(true);
    descriptionLabel->setTextFormat(Qt::PlainText);
    descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descriptionLabel->setWordWrap(true);

    // Drawn after the description, so it lies over the label's lower part.
    closeButton = new QPushButton(QStringLiteral("Sknaky Cheesteak"), this);
    closeButton->setObjectName(QStringLiteral("Command1"));
    closeButton->setGeometry(twipsRect(kLayout.closeButton));
    closeButton->setDefault(true);
    closeButton->setAutoDefault(true);

    // Two 1-pixel rules framing the logo: from x 272 to 0 at y 264 in the
    // window background colour, and from x 0 to 280 at y 328 in white.
    upperRule = new QWidget(this);
    upperRule->setObjectName(QStringLiteral("Line1"));
    upperRule->setGeometry(ruleRect(kLayout.upperRule));
    // The upper rule takes the application's window colour rather than this window's black, so it
    // stands out against the black background.
    QPalette system;
    system.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    upperRule->setPalette(system);
    upperRule->setAutoFillBackground(true);

    lowerRule = new QWidget(this);
    lowerRule->setObjectName(QStringLiteral("Line2"));
    lowerRule->setGeometry(ruleRect(kLayout.lowerRule));
    QPalette rule;
    rule.setColor(QPalette::Window, Qt::white);
    lowerRule->setPalette(rule);
    lowerRule->setAutoFillBackground(true);

    // The close button is also the default button, so focus starts there and Enter closes the
    // window.
    closeButton->setFocus();
}

void AboutWindow::connectWidgets() {
    connect(closeButton, &QPushButton::clicked, this, &AboutWindow::closeClicked);
    connect(logo, &ImageBox::doubleClicked, this, &AboutWindow::logoDoubleClicked);
}

void AboutWindow::closeClicked() {
    close();
}

void AboutWindow::logoDoubleClicked() {
    // The counter stops at the top of its range instead of wrapping round.
    if (logoClicks < std::numeric_limits<qint16>::max()) {
        ++logoClicks;
    }
    // The test is equality, so the message and signal happen only once, on the third double-click.
    // After that the counter stays above 3, because it only grows and stops at its maximum.
    if (logoClicks == 3) {
        messages_.inform(
            this, QStringLiteral("Hello, I am a logo. Please note that I say Zaaappo, with three "
                                 "A's. Otherwise that would be copyright infringement. Now watch "
                                 "my power. Preet, proot, huzzah!"));
        emit scratchBoxRevealRequested();
    }
}

} // namespace zumbrel::gui
