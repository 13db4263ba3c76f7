#include "form1.h"

#include "design.h"
#include "program_end.h"
#include "prompter.h"
#include "rom_picker.h"

#include <kestrow/ascii_control.h>
#include <kestrow/name_table.h>

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace kestrow::gui {

namespace {

// Where box k (1 to 49) sits in the frame. The four character groups are
// blocks of two columns: the first box right of the label, the next three
// down the left column, the last three down the right column. The three lists
// below them are single rows of seven.
Twips BoxTwips(int k) {
    if (k <= 28) {
        const int group = (k - 1) / 7;
        const int i = (k - 1) % 7;
        const int leftColumn = 120 + 1560 * group;
        const int rightColumn = leftColumn + 720;
        int left = rightColumn;
        int top = 240;
        if (i >= 1 && i <= 3) {
            left = leftColumn;
            top = 240 + 360 * i;
        } else if (i >= 4) {
            top = 240 + 360 * (i - 3);
        }
        const bool tall = k == 4 || k == 12 || k == 16 || k == 22 || k == 23 || k == 26 || k == 28;
        return {left, top, 735, tall ? 405 : 375};
    }
    const int group = (k - 29) / 7;
    const int i = (k - 29) % 7;
    return {120 + 840 * i, 2040 + 600 * group, 855, 285};
}

struct LabelDesign {
    const char16_t* caption;
    Twips twips;
};

constexpr LabelDesign kLabels[7] = {
    {u"Ness:", {120, 240, 495, 255}},
    {u"Paula:", {1680, 240, 615, 255}},
    {u"Jeff:", {3240, 240, 495, 255}},
    {u"Poo:", {4800, 240, 615, 255}},
    {u"King:", {120, 1800, 495, 255}},
    {u"Favorite Food:", {120, 2400, 1095, 255}},
    {u"Favorite Thing:", {120, 3000, 1215, 255}},
};

// A copy of a palette in which every colour counts as set, so that later
// changes to a parent's palette do not reach the widget that carries it.
QPalette Pinned(const QPalette& palette) {
    QPalette pinned;
    for (int g = 0; g < QPalette::NColorGroups; ++g) {
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            if (r == QPalette::NoRole)
                continue;
            const auto group = static_cast<QPalette::ColorGroup>(g);
            const auto role = static_cast<QPalette::ColorRole>(r);
            pinned.setBrush(group, role, palette.brush(group, role));
        }
    }
    return pinned;
}

// A command button whose caption wraps onto more lines when it is wider than
// the button, as "Apply Changes" does on its narrow button.
class WrappingButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString caption = option.text;
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        style()->drawItemText(&painter, area,
                              Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, palette(),
                              isEnabled(), caption, QPalette::ButtonText);
    }
};

QString FileErrorText(const QString& what, const std::string& path, const std::string& reason) {
    return QStringLiteral("%1\n\n%2\n\n%3")
        .arg(what, QFile::decodeName(path.c_str()), QString::fromStdString(reason));
}

} // namespace

Form1::Form1(Prompter& prompter, RomPicker& picker, ProgramEnd& end, QWidget* parent)
    : QMainWindow(parent), prompter_(prompter), picker_(picker), end_(end) {
    createWidgets();
    connectWidgets();
}

void Form1::createWidgets() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Kestrow"));
    setWindowIcon(QIcon(QStringLiteral(":/kestrow.png")));
    setFont(DesignFont());

    fFile = menuBar()->addMenu(QStringLiteral("&File"));
    fFile->setObjectName(QStringLiteral("fFile"));
    Romy = fFile->addAction(QStringLiteral("&Load ROM"));
    Romy->setObjectName(QStringLiteral("Romy"));
    Savor = fFile->addAction(QStringLiteral("&Save ROM"));
    Savor->setObjectName(QStringLiteral("Savor"));
    fFile->addSeparator();
    Exito = fFile->addAction(QStringLiteral("E&xit"));
    Exito->setObjectName(QStringLiteral("Exito"));

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    client_->setFixedSize(FromTwips({0, 0, 7635, 3690}).size());
    setCentralWidget(client_);

    Frame1 = new QGroupBox(QStringLiteral("Don't Care"), client_);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(FromTwips({0, 0, 6615, 3615}));

    QLabel** labels[7] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7};
    for (int i = 0; i < 7; ++i) {
        QLabel* label = new QLabel(QString::fromUtf16(kLabels[i].caption), Frame1);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setGeometry(FromTwips(kLabels[i].twips));
        *labels[i] = label;
    }

    static constexpr QLineEdit* Form1::*kBoxes[49] = {
        &Form1::Text1,  &Form1::Text2,  &Form1::Text3,  &Form1::Text4,  &Form1::Text5,
        &Form1::Text6,  &Form1::Text7,  &Form1::Text8,  &Form1::Text9,  &Form1::Text10,
        &Form1::Text11, &Form1::Text12, &Form1::Text13, &Form1::Text14, &Form1::Text15,
        &Form1::Text16, &Form1::Text17, &Form1::Text18, &Form1::Text19, &Form1::Text20,
        &Form1::Text21, &Form1::Text22, &Form1::Text23, &Form1::Text24, &Form1::Text25,
        &Form1::Text26, &Form1::Text27, &Form1::Text28, &Form1::Text29, &Form1::Text30,
        &Form1::Text31, &Form1::Text32, &Form1::Text33, &Form1::Text34, &Form1::Text35,
        &Form1::Text36, &Form1::Text37, &Form1::Text38, &Form1::Text39, &Form1::Text40,
        &Form1::Text41, &Form1::Text42, &Form1::Text43, &Form1::Text44, &Form1::Text45,
        &Form1::Text46, &Form1::Text47, &Form1::Text48, &Form1::Text49};
    for (int k = 1; k <= 49; ++k) {
        auto* box = new QLineEdit(Frame1);
        box->setObjectName(QStringLiteral("Text%1").arg(k));
        box->setMaxLength(6);
        box->setGeometry(FromTwips(BoxTwips(k)));
        texts_[k - 1] = box;
        this->*kBoxes[k - 1] = box;
    }

    Command2 = new WrappingButton(QStringLiteral("Apply Changes"), client_);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(FromTwips({6720, 120, 855, 615}));
    Command2->setDefault(true);
    Command2->setAutoDefault(true);

    Command1 = new QPushButton(QStringLiteral("E&xit"), client_);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(FromTwips({6720, 720, 855, 375}));
    Command1->setAutoDefault(true);

    // Tab order: the character groups, Apply Changes, the King row, the
    // Favorite Food row (its last five boxes before its first two), the
    // Favorite Thing row, Exit, and round to Text1.
    QList<QWidget*> chain;
    for (int k = 1; k <= 28; ++k)
        chain << textBox(k);
    chain << Command2;
    for (int k = 29; k <= 35; ++k)
        chain << textBox(k);
    for (int k = 38; k <= 42; ++k)
        chain << textBox(k);
    chain << Text36 << Text37;
    for (int k = 43; k <= 49; ++k)
        chain << textBox(k);
    chain << Command1;
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    // The window keeps its size: the client area plus the menu bar above it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    Text1->setFocus();
}

void Form1::connectWidgets() {
    connect(Romy, &QAction::triggered, this, &Form1::Romy_Click);
    connect(Savor, &QAction::triggered, this, &Form1::Savor_Click);
    connect(Exito, &QAction::triggered, this, &Form1::Exito_Click);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Text43, &QLineEdit::textChanged, this, &Form1::Text43_Change);
    // Enter in a name box presses the default button.
    for (QLineEdit* box : texts_)
        connect(box, &QLineEdit::returnPressed, Command2, &QPushButton::click);
    // Esc anywhere in the window presses the cancel button.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("escape"));
    connect(escape, &QShortcut::activated, Command1, &QPushButton::click);
}

void Form1::Romy_Click() {
    picker_.pick(this);
    NameTable table;
    try {
        table = ReadNameTable(ASCIIControl::RomPath);
    } catch (const RomError& e) {
        prompter_.inform(this, kProgramTitle,
                         FileErrorText(QStringLiteral("The names could not be loaded from:"),
                                       e.path(), e.reason()),
                         MessageIcon::Critical);
        return;
    }
    // One box after the other: filling Text43 runs its keyword check before
    // Text44 to Text49 are filled, and a keyword that ends the program stops
    // the load there.
    for (int k = 1; k <= kFieldCount; ++k) {
        QLineEdit* box = textBox(k);
        const QString name = QString::fromStdString(table.names[k - 1]);
        // QLineEdit reports no change when the text stays the same, but every
        // load of Text43 is checked for keywords: loading a keyword that the
        // box already holds sets it off again.
        const bool same = box->text() == name;
        box->setText(name);
        if (box == Text43 && same)
            Text43_Change();
        if (ended_)
            return;
    }
}

void Form1::Savor_Click() {
    writeNames();
}

void Form1::Command2_Click() {
    writeNames();
}

void Form1::Exito_Click() {
    endProgram();
}

void Form1::Command1_Click() {
    endProgram();
}

void Form1::writeNames() {
    if (ASCIIControl::RomPath.empty()) {
        prompter_.inform(this, kProgramTitle,
                         QStringLiteral("No ROM has been loaded yet, so there is no file to write "
                                        "the names into.\n\nUse File > Load ROM first."),
                         MessageIcon::Critical);
        return;
    }
    Names names;
    for (int k = 1; k <= kFieldCount; ++k)
        names[k - 1] = textBox(k)->text().toStdString();
    try {
        WriteNameTable(ASCIIControl::RomPath, names);
    } catch (const RomError& e) {
        prompter_.inform(this, kProgramTitle,
                         FileErrorText(QStringLiteral("The names could not be written to:"),
                                       e.path(), e.reason()),
                         MessageIcon::Critical);
    }
}

void Form1::endProgram() {
    ended_ = true;
    end_.endNow();
}

void Form1::closeEvent(QCloseEvent* event) {
    if (!ended_)
        endProgram();
    event->accept();
}

void Form1::Text43_Change() {
    if (Text43->text() == u"Wemp") {
        Label1->setText(QStringLiteral("|\\|3ss"));
        Label2->setText(QStringLiteral("|D4uL4"));
        Label3->setText(QStringLiteral("_|3fF"));
        Label4->setText(QStringLiteral("|D0o"));
        Label5->setText(QStringLiteral("|c1|\\|G"));
        Label6->setText(QStringLiteral("f4\\/0r1t3 f0oD"));
        Label7->setText(QStringLiteral("f4\\/0r1t3 t|-|4|\\|g"));
        Command2->setText(QStringLiteral("4|D|DlY c|-|4nG3s"));
        setWindowTitle(QStringLiteral("WHAHAHA I have h4x0r3d your butt off!!"));
        fFile->setTitle(QStringLiteral("f1L3"));
        Frame1->setTitle(QStringLiteral("d0|\\|t c4r3"));
    }
    if (Text43->text() == u"Drub") {
        static const char16_t* const kNames[28] = {
            u"Pichu ", u"Golem ", u"Zubat ", u"Ekans ", u"Arbok ", u"Unown ", u"Paras ",
            u"Gloom ", u"Abra  ", u"Ditto ", u"Yanma ", u"Muk   ", u"Aipom ", u"Magby ",
            u"Jynx  ", u"Natu  ", u"Xatu  ", u"Seel  ", u"Eevee ", u"Doduo ", u"Entei ",
            u"Lugia ", u"Ho-oh ", u"Mew   ", u"Ash   ", u"Misty ", u"Brock ", u"Lance "};
        for (int k = 1; k <= 28; ++k)
            textBox(k)->setText(QString::fromUtf16(kNames[k - 1]));
        setWindowTitle(QStringLiteral("Gotta catch em' all! ~Pok\u00e9mon~"));
    }
    if (Text43->text() == u"Klomp")
        setWindowTitle(QStringLiteral("Drink milk! You flatter wit your jibba-jabber, foo!"));
    if (Text43->text() == u"Lurf") {
        // The boxes keep their own colours when the frame turns black.
        for (QLineEdit* box : texts_)
            box->setPalette(Pinned(box->palette()));
        QPalette frame = Frame1->palette();
        frame.setColor(QPalette::Window, Qt::black);
        Frame1->setPalette(frame);
        Frame1->setAutoFillBackground(true);
        QLabel* labels[7] = {Label1, Label2, Label3, Label4, Label5, Label6, Label7};
        for (QLabel* label : labels) {
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, QColor(255, 0, 255));
            label->setPalette(p);
        }
        for (QLabel* label : labels) {
            QPalette p = label->palette();
            p.setColor(QPalette::Window, Qt::black);
            label->setPalette(p);
            label->setAutoFillBackground(true);
        }
        setWindowTitle(QStringLiteral("Edisnoom ot emoclew..."));
    }
    if (Text43->text() == u"Pimbo")
        prompter_.inform(this, kProgramTitle,
                         QStringLiteral("One day I will be on the staff of a big EarthBound fan "
                                        "site."),
                         MessageIcon::None);
    if (Text43->text() == u"Bazz") {
        hiddenBazz();
        if (ended_)
            return;
    }
    if (Text43->text() == u"Yelk")
        prompter_.inform(this, kProgramTitle,
                         QStringLiteral("I love Quorra with all my heart forever."),
                         MessageIcon::None);
}

void Form1::hiddenBazz() {
    const QString bazz = QStringLiteral("Hidden Bazz");
    const QString notThought = QStringLiteral("No...I didn't think so.");
    if (ASCIIControl::RomPath.empty()) {
        prompter_.inform(this, kProgramTitle, QStringLiteral("Boom!"), MessageIcon::None);
        return;
    }
    if (!prompter_.askYesNo(this, bazz, QStringLiteral("Would you like to erase your ROM?"),
                            MessageIcon::Warning)) {
        prompter_.inform(this, kProgramTitle, notThought, MessageIcon::None);
        return;
    }
    if (!prompter_.askYesNo(this, bazz,
                            QStringLiteral("Are you sure? You will not be able to rescue it. It "
                                           "will be gone permanently."),
                            MessageIcon::Critical)) {
        prompter_.inform(this, kProgramTitle, notThought, MessageIcon::None);
        return;
    }
    // unlink, not a general remove: a path that names a folder must fail
    // rather than take an empty folder with it.
    if (::unlink(ASCIIControl::RomPath.c_str()) != 0) {
        const int error = errno;
        prompter_.inform(this, kProgramTitle,
                         FileErrorText(QStringLiteral("The ROM could not be deleted:"),
                                       ASCIIControl::RomPath,
                                       std::generic_category().message(error)),
                         MessageIcon::Critical);
        return;
    }
    endProgram();
}

} // namespace kestrow::gui
