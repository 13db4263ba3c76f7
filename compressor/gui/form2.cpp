/*
 * Builds the About window: a black window with the poem label, a logo picture, a description
 * label, a close button and two one-pixel rules. The poem is one paragraph made from kPoem, where
 * each verse is followed by a counted run of spaces so that the label's word wrap starts each
 * verse on a new line. The window deletes itself on close, which also drops LogoClicks, so each
 * opening counts from zero. ImageBox turns left double-clicks on the logo into doubleClicked,
 * which reaches Image1_DblClick. The third double-click shows a message and emits
 * bobRevealRequested.
 */
#include "form2.h"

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

// The space counts only make sense for the label's width and the poem font; changing the font, its
// size, the label width or a verse moves the breaks. The last verse needs no padding and has 0.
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

} // namespace

// Only a left-button double-click counts. The event still goes on to QLabel, so its own handling
// is kept.
void ImageBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit doubleClicked();
    }
    QLabel::mouseDoubleClickEvent(event);
}

QStringList Form2::poemVerses() {
    QStringList verses;
    for (const Verse& verse : kPoem) {
        verses << QString::fromUtf8(verse.text);
    }
    return verses;
}

// For example, the first verse is followed by 37 spaces before the second one begins. The text has
// no line breaks at all, and the label's wrap alone puts each verse on its own line.
QString Form2::poemText() {
    QString text;
    for (const Verse& verse : kPoem) {
        text += QString::fromUtf8(verse.text);
        text += QString(verse.spaces, QLatin1Char(' '));
    }
    return text;
}

QString Form2::descriptionText() {
    return QStringLiteral(
        "This poem is a parody that says it all. Zumbrel can recompress text before it is "
        "inserted into the EarthBound ROM, so text messages can be 20% to 80% larger without "
        "the use of links. Perrin Ashgrove wrote it. Please post comments on the ROM-hacking "
        "forum, not by e-mail. My current e-mail address is p.ashgrove@example.com. Enjoy!");
}

// Liberation Serif is returned without checking that it is installed; if it is missing, Qt's font
// matching chooses the face.
QString Form2::poemFontFamily() {
    const QString wanted = QStringLiteral("Times New Roman");
    return QFontDatabase::families().contains(wanted) ? wanted : QStringLiteral("Liberation Serif");
}

Form2::Form2(Messages& messages)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      messages_(messages) {
    // With this attribute, close() destroys the window, and Form1's QPointer to it turns null.
    setAttribute(Qt::WA_DeleteOnClose);
    createWidgets();
    connectWidgets();
}

void Form2::createWidgets() {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("About Zumbrel"));
    setWindowIcon(QIcon(QStringLiteral(":/zumbrel/kestrow.png")));
    setFixedSize(px(4170), px(7620));
    // The labels below copy this black palette and only change the text colour, so their
    // backgrounds stay black too.
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    Label1 = new QLabel(poemText(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(0, 0, 4455, 3975));
    // The poem font is 9 points, unlike the pixel-sized font of the other controls, and the wrap
    // tuned by the space counts depends on it.
    QFont serif(poemFontFamily(), 9, QFont::Normal, false);
    serif.setUnderline(false);
    serif.setStrikeOut(false);
    Label1->setFont(serif);
    QPalette grey = black;
    grey.setColor(QPalette::WindowText, QColor(224, 224, 224));
    Label1->setPalette(grey);
    Label1->setAutoFillBackground(true);
    // Plain text keeps characters such as the brackets and quotes in the verses from being read as
    // markup.
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setWordWrap(true);

    Image1 = new ImageBox(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twipsRect(0, 3960, 4095, 930));
    Image1->setPixmap(QPixmap(QStringLiteral(":/zumbrel/logo.jpg")));
    // The picture is stretched to fill the box instead of being drawn at its own size.
    Image1->setScaledContents(true);

    Label2 = new QLabel(descriptionText(), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(twipsRect(0, 5040, 4095, 2295));
    QPalette white = black;
    white.setColor(QPalette::WindowText, Qt::white);
    Label2->setPalette(white);
    Label2->setAutoFillBackground(true);
    Label2->setTextFormat(Qt::PlainText);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setWordWrap(true);

    // Drawn after the description, so it lies over the label's lower part.
    Command1 = new QPushButton(QStringLiteral("Sknaky Cheesteak"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(2040, 7080, 1815, 495));
    // As the default button it takes Enter from anywhere in the window, so Enter closes the About
    // window.
    Command1->setDefault(true);
    Command1->setAutoDefault(true);

    // Two 1-pixel rules framing the logo: from x 272 to 0 at y 264 in the
    // window background colour, and from x 0 to 280 at y 328 in white.
    Line1 = new QWidget(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    // The extra pixel makes the rule reach the end point itself as well as the start.
    Line1->setGeometry(0, px(3960), px(4080) + 1, 1);
    QPalette system;
    // This takes the desktop's window colour, not the black of this window, so the rule shows as a
    // light line across the black window.
    system.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    Line1->setPalette(system);
    Line1->setAutoFillBackground(true);

    Line2 = new QWidget(this);
    Line2->setObjectName(QStringLiteral("Line2"));
    Line2->setGeometry(0, px(4920), px(4200) + 1, 1);
    QPalette rule;
    rule.setColor(QPalette::Window, Qt::white);
    Line2->setPalette(rule);
    Line2->setAutoFillBackground(true);

    Command1->setFocus();
}

void Form2::connectWidgets() {
    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Image1, &ImageBox::doubleClicked, this, &Form2::Image1_DblClick);
}

void Form2::Command1_Click() {
    close();
}

void Form2::Image1_DblClick() {
    // The counter stops at the top of its range instead of wrapping round.
    if (LogoClicks < std::numeric_limits<qint16>::max()) {
        ++LogoClicks;
    }
    // Only the exact third double-click fires. Later ones pass 3 and never reach it again, because
    // the counter stops at 32767 and never wraps around.
    if (LogoClicks == 3) {
        messages_.inform(
            this, QStringLiteral("Hello, I am a logo. Please note that I say Zaaappo, with three "
                                 "A's. Otherwise that would be copyright infringement. Now watch "
                                 "my power. Preet, proot, huzzah!"));
        // The request is sent after the message, and it is sent once per opening of the window.
        emit bobRevealRequested();
    }
}

} // namespace zumbrel::gui
