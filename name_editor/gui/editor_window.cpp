#include "editor_window.h"

#include "design.h"
#include "program_end.h"
#include "prompter.h"
#include "rom_picker.h"

#include <kestrow/name_table.h>
#include <kestrow/name_warnings.h>

#include <QAction>
#include <QApplication>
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
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStylePainter>

#include <cerrno>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace kestrow::gui {

namespace {

// Where name box k (1 to 49) sits in the frame. The four character groups
// are blocks of two columns: the first box right of the label, the next three
// down the left column, the last three down the right column. The three lists
// below them are single rows of seven.
constexpr Twips BoxTwips(int k) {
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

// Where the window's controls sit, in twips, with their documented names.
struct EditorLayout {
    Twips client;                                             // the area under the menu bar
    Twips dontCareFrame;                                      // Frame1
    LabelDesign groupLabels[EditorWindow::kGroupLabelCount];  // Label1 to Label7
    std::array<Twips, EditorWindow::kNameBoxCount> nameBoxes; // Text1 to Text49
    Twips applyButton;                                        // Command2
    Twips exitButton;                                         // Command1
};

constexpr EditorLayout kLayout{
    .client = {0, 0, 7635, 3690},
    .dontCareFrame = {0, 0, 6615, 3615},
    .groupLabels =
        {
            {u"Ness:", {120, 240, 495, 255}},
            {u"Paula:", {1680, 240, 615, 255}},
            {u"Jeff:", {3240, 240, 495, 255}},
            {u"Poo:", {4800, 240, 615, 255}},
            {u"King:", {120, 1800, 495, 255}},
            {u"Favorite Food:", {120, 2400, 1095, 255}},
            {u"Favorite Thing:", {120, 3000, 1215, 255}},
        },
    .nameBoxes =
        [] {
            std::array<Twips, EditorWindow::kNameBoxCount> boxes{};
            for (int k = 1; k <= EditorWindow::kNameBoxCount; ++k)
                boxes[k - 1] = BoxTwips(k);
            return boxes;
        }(),
    .applyButton = {6720, 120, 855, 615},
    .exitButton = {6720, 720, 855, 375},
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

// A name box that narrows its letters when a name is wider than the box, so
// that six of the widest letters (WWWWWW) still show whole in the narrowest
// box; names that fit keep the window's font as it is.
class NameBox : public QLineEdit {
public:
    explicit NameBox(QWidget* parent) : QLineEdit(parent) {
        connect(this, &QLineEdit::textChanged, this, [this] { fitText(); });
    }

protected:
    void changeEvent(QEvent* event) override {
        QLineEdit::changeEvent(event);
        // A font set from outside (the window's) becomes the new base; our
        // own narrowing sets the font too and must not count as one.
        if (event->type() == QEvent::FontChange && !fitting_)
            fitText();
    }
    void resizeEvent(QResizeEvent* event) override {
        QLineEdit::resizeEvent(event);
        fitText();
    }

private:
    // The room for text: the contents rectangle less the text margins, the
    // line edit's own two-pixel margin on each side and one pixel for the
    // cursor after the last letter.
    int room() const {
        QStyleOptionFrame option;
        initStyleOption(&option);
        const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
        const QMargins margins = textMargins();
        return contents.width() - margins.left() - margins.right() - 2 * 2 - 1;
    }

    void fitText() {
        const QFont base = parentWidget() ? parentWidget()->font() : QApplication::font();
        const QString name = text();
        int stretch = 100;
        for (; stretch > 50; --stretch) {
            QFont trial = base;
            trial.setStretch(stretch);
            if (QFontMetrics(trial).horizontalAdvance(name) <= room())
                break;
        }
        // Only the stretch is the box's own; everything else still comes
        // from the window.
        QFont own;
        if (stretch < 100)
            own.setStretch(stretch);
        fitting_ = true;
        setFont(own);
        fitting_ = false;
    }

    bool fitting_ = false;
};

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

EditorWindow::EditorWindow(Prompter& prompter, RomPicker& picker, ProgramEnd& end, QWidget* parent)
    : QMainWindow(parent), prompter_(prompter), picker_(picker), end_(end) {
    createWidgets();
    connectWidgets();
}

void EditorWindow::createWidgets() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Kestrow"));
    setWindowIcon(QIcon(QStringLiteral(":/kestrow.png")));
    setFont(DesignFont());

    fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->setObjectName(QStringLiteral("fFile"));
    loadRomAction = fileMenu->addAction(QStringLiteral("&Load ROM"));
    loadRomAction->setObjectName(QStringLiteral("Romy"));
    saveRomAction = fileMenu->addAction(QStringLiteral("&Save ROM"));
    saveRomAction->setObjectName(QStringLiteral("Savor"));
    fileMenu->addSeparator();
    exitAction = fileMenu->addAction(QStringLiteral("E&xit"));
    exitAction->setObjectName(QStringLiteral("Exito"));

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    client_->setFixedSize(FromTwips(kLayout.client).size());
    setCentralWidget(client_);

    dontCareFrame = new QGroupBox(QStringLiteral("Don't Care"), client_);
    dontCareFrame->setObjectName(QStringLiteral("Frame1"));
    dontCareFrame->setGeometry(FromTwips(kLayout.dontCareFrame));

    for (int i = 0; i < kGroupLabelCount; ++i) {
        QLabel* label =
            new QLabel(QString::fromUtf16(kLayout.groupLabels[i].caption), dontCareFrame);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setGeometry(FromTwips(kLayout.groupLabels[i].twips));
        groupLabels_[i] = label;
    }

    for (int k = 1; k <= kNameBoxCount; ++k) {
        auto* box = new NameBox(dontCareFrame);
        box->setObjectName(QStringLiteral("Text%1").arg(k));
        box->setMaxLength(6);
        box->setGeometry(FromTwips(kLayout.nameBoxes[k - 1]));
        nameBoxes_[k - 1] = box;
    }

    applyButton = new WrappingButton(QStringLiteral("Apply Changes"), client_);
    applyButton->setObjectName(QStringLiteral("Command2"));
    applyButton->setGeometry(FromTwips(kLayout.applyButton));
    applyButton->setDefault(true);
    applyButton->setAutoDefault(true);

    exitButton = new QPushButton(QStringLiteral("E&xit"), client_);
    exitButton->setObjectName(QStringLiteral("Command1"));
    exitButton->setGeometry(FromTwips(kLayout.exitButton));
    exitButton->setAutoDefault(true);

    // Tab order: the character groups, Apply Changes, the King row, the
    // Favorite Food row (its last five boxes before its first two), the
    // Favorite Thing row, Exit, and round to Text1.
    QList<QWidget*> chain;
    for (int k = 1; k <= 28; ++k)
        chain << nameBox(k);
    chain << applyButton;
    for (int k = 29; k <= 35; ++k)
        chain << nameBox(k);
    for (int k = 38; k <= 42; ++k)
        chain << nameBox(k);
    chain << nameBox(36) << nameBox(37);
    for (int k = 43; k <= 49; ++k)
        chain << nameBox(k);
    chain << exitButton;
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    // Below the client area, a status line names what a write did to names
    // the game cannot hold as typed.
    statusLine_ = new QLabel(this);
    statusLine_->setObjectName(QStringLiteral("statusLine"));
    statusLine_->setTextFormat(Qt::PlainText);
    statusBar()->setObjectName(QStringLiteral("statusBar"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(statusLine_, 1);
    statusLine_->setMinimumWidth(0);
    statusLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // The window keeps its size: the client area, the menu bar above it and
    // the status line below.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    nameBox(1)->setFocus();
}

void EditorWindow::connectWidgets() {
    connect(loadRomAction, &QAction::triggered, this, &EditorWindow::loadRomClicked);
    connect(saveRomAction, &QAction::triggered, this, &EditorWindow::saveRomClicked);
    connect(exitAction, &QAction::triggered, this, &EditorWindow::exitActionClicked);
    connect(exitButton, &QPushButton::clicked, this, &EditorWindow::exitClicked);
    connect(applyButton, &QPushButton::clicked, this, &EditorWindow::applyClicked);
    connect(favoriteThingBox(), &QLineEdit::textChanged, this, &EditorWindow::favoriteThingChanged);
    // Enter in a name box presses the default button.
    for (QLineEdit* box : nameBoxes_)
        connect(box, &QLineEdit::returnPressed, applyButton, &QPushButton::click);
    // Esc anywhere in the window presses the cancel button.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("escape"));
    connect(escape, &QShortcut::activated, exitButton, &QPushButton::click);
}

void EditorWindow::loadRomClicked() {
    // A picker closed without a choice leaves the path as it was, and the
    // names are read again from there.
    std::optional<std::string> chosen = picker_.pick(this);
    loadNames(chosen ? *chosen : romPath_);
}

void EditorWindow::loadRom(const std::string& path) {
    loadNames(path);
}

void EditorWindow::loadNames(const std::string& path) {
    // The file becomes the window's ROM only once its names have been read:
    // a failed load keeps the ROM, its path and every box as they were.
    NameTable table;
    try {
        table = ReadNameTable(path);
    } catch (const RomError& e) {
        prompter_.inform(this, kProgramTitle,
                         FileErrorText(QStringLiteral("The names could not be loaded from:"),
                                       e.path(), e.reason()),
                         MessageIcon::Critical);
        return;
    }
    romPath_ = path;
    showStatus({});
    // One box after the other: filling Text43 runs its keyword check before
    // Text44 to Text49 are filled, and a keyword that ends the program stops
    // the load there.
    for (int k = 1; k <= kFieldCount; ++k) {
        QLineEdit* box = nameBox(k);
        const QString name = QString::fromStdString(table.names[k - 1]);
        // QLineEdit reports no change when the text stays the same, but every
        // load of Text43 is checked for keywords: loading a keyword that the
        // box already holds sets it off again.
        const bool same = box->text() == name;
        box->setText(name);
        if (box == favoriteThingBox() && same)
            favoriteThingChanged();
        if (ended_)
            return;
    }
}

void EditorWindow::saveRomClicked() {
    writeNames();
}

void EditorWindow::applyClicked() {
    writeNames();
}

void EditorWindow::exitActionClicked() {
    endProgram();
}

void EditorWindow::exitClicked() {
    endProgram();
}

void EditorWindow::writeNames() {
    if (romPath_.empty()) {
        prompter_.inform(this, kProgramTitle,
                         QStringLiteral("No ROM has been loaded yet, so there is no file to write "
                                        "the names into.\n\nUse File > Load ROM first."),
                         MessageIcon::Critical);
        return;
    }
    Names names;
    for (int k = 1; k <= kFieldCount; ++k)
        names[k - 1] = nameBox(k)->text().toStdString();
    // The status line speaks of the write it follows, or of none.
    showStatus({});
    std::vector<std::string> warnings;
    try {
        // Only an EarthBound image is written without asking, and such a
        // file is asked about once.
        if (untitledAllowed_ != romPath_ && !ReadNameTable(romPath_).layout.titled) {
            const QString question = QStringLiteral("The file\n\n%1\n\ndoes not look like an "
                                                    "EarthBound ROM image. Write the names into "
                                                    "it anyway?")
                                         .arg(QFile::decodeName(romPath_.c_str()));
            if (!prompter_.askYesNo(this, kProgramTitle, question, MessageIcon::Warning, true))
                return;
            untitledAllowed_ = romPath_;
        }
        UpdateNameTable(romPath_, [&](const NameTable& current) {
            const Fields wanted = PlanNames(current, names);
            warnings = HeroNameWarnings(current.fields, wanted, &names);
            return wanted;
        });
    } catch (const RomError& e) {
        prompter_.inform(this, kProgramTitle,
                         FileErrorText(QStringLiteral("The names could not be written to:"),
                                       e.path(), e.reason()),
                         MessageIcon::Critical);
        return;
    }
    // What the game's code changed in a name, and the hero names the game
    // shows shorter, in kestrow-cli's words.
    for (int k = 1; k <= kFieldCount; ++k)
        for (std::string& warning : NameWarnings(k, names[k - 1]))
            warnings.push_back(std::move(warning));
    showStatus(warnings);
}

void EditorWindow::showStatus(const std::vector<std::string>& warnings) {
    QStringList lines;
    for (const std::string& warning : warnings)
        lines << QString::fromStdString(warning);
    // One line in the status bar; every warning, one per line, in its tip.
    statusLine_->setText(lines.join(QStringLiteral("; ")));
    statusLine_->setToolTip(lines.join(QLatin1Char('\n')));
}

void EditorWindow::endProgram() {
    ended_ = true;
    end_.endNow();
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    if (!ended_)
        endProgram();
    event->accept();
}

void EditorWindow::favoriteThingChanged() {
    if (favoriteThingBox()->text() == u"Wemp") {
        groupLabels_[0]->setText(QStringLiteral("|\\|3ss"));
        groupLabels_[1]->setText(QStringLiteral("|D4uL4"));
        groupLabels_[2]->setText(QStringLiteral("_|3fF"));
        groupLabels_[3]->setText(QStringLiteral("|D0o"));
        groupLabels_[4]->setText(QStringLiteral("|c1|\\|G"));
        groupLabels_[5]->setText(QStringLiteral("f4\\/0r1t3 f0oD"));
        groupLabels_[6]->setText(QStringLiteral("f4\\/0r1t3 t|-|4|\\|g"));
        applyButton->setText(QStringLiteral("4|D|DlY c|-|4nG3s"));
        setWindowTitle(QStringLiteral("WHAHAHA I have h4x0r3d your butt off!!"));
        fileMenu->setTitle(QStringLiteral("f1L3"));
        dontCareFrame->setTitle(QStringLiteral("d0|\\|t c4r3"));
    }
    if (favoriteThingBox()->text() == u"Drub") {
        static const char16_t* const kNames[28] = {
            u"Pichu ", u"Golem ", u"Zubat ", u"Ekans ", u"Arbok ", u"Unown ", u"Paras ",
            u"Gloom ", u"Abra  ", u"Ditto ", u"Yanma ", u"Muk   ", u"Aipom ", u"Magby ",
            u"Jynx  ", u"Natu  ", u"Xatu  ", u"Seel  ", u"Eevee ", u"Doduo ", u"Entei ",
            u"Lugia ", u"Ho-oh ", u"Mew   ", u"Ash   ", u"Misty ", u"Brock ", u"Lance "};
        for (int k = 1; k <= 28; ++k)
            nameBox(k)->setText(QString::fromUtf16(kNames[k - 1]));
        setWindowTitle(QStringLiteral("Gotta catch em' all! ~Pok\u00e9mon~"));
    }
    if (favoriteThingBox()->text() == u"Klomp")
        setWindowTitle(QStringLiteral("Drink milk! You flatter wit your jibba-jabber, foo!"));
    if (favoriteThingBox()->text() == u"Lurf") {
        // The boxes keep their own colours when the frame turns black.
        for (QLineEdit* box : nameBoxes_)
            box->setPalette(Pinned(box->palette()));
        QPalette frame = dontCareFrame->palette();
        frame.setColor(QPalette::Window, Qt::black);
        dontCareFrame->setPalette(frame);
        dontCareFrame->setAutoFillBackground(true);
        for (QLabel* label : groupLabels_) {
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, QColor(255, 0, 255));
            label->setPalette(p);
        }
        for (QLabel* label : groupLabels_) {
            QPalette p = label->palette();
            p.setColor(QPalette::Window, Qt::black);
            label->setPalette(p);
            label->setAutoFillBackground(true);
        }
        setWindowTitle(QStringLiteral("Edisnoom ot emoclew..."));
    }
    if (favoriteThingBox()->text() == u"Pimbo")
        prompter_.inform(this, kProgramTitle,
                         QStringLiteral("One day I will be on the staff of a big EarthBound fan "
                                        "site."),
                         MessageIcon::None);
    if (favoriteThingBox()->text() == u"Bazz") {
        hiddenBazz();
        if (ended_)
            return;
    }
    if (favoriteThingBox()->text() == u"Yelk")
        prompter_.inform(this, kProgramTitle,
                         QStringLiteral("I love Quorra with all my heart forever."),
                         MessageIcon::None);
}

void EditorWindow::hiddenBazz() {
    const QString bazz = QStringLiteral("Hidden Bazz");
    const QString notThought = QStringLiteral("No...I didn't think so.");
    if (romPath_.empty()) {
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
    if (::unlink(romPath_.c_str()) != 0) {
        const int error = errno;
        prompter_.inform(this, kProgramTitle,
                         FileErrorText(QStringLiteral("The ROM could not be deleted:"), romPath_,
                                       std::generic_category().message(error)),
                         MessageIcon::Critical);
        return;
    }
    endProgram();
}

} // namespace kestrow::gui
