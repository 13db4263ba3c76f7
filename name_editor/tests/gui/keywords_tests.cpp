// The hidden keywords of Text43: typed, pasted, set by the program and read
// from a file in the middle of Load ROM.
#include "editor_fixture.h"
#include "editor_window.h"
#include "scripted_prompter.h"
#include "test_images.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow::gui;
using namespace kestrow::gui::testing;
using namespace kestrow::testing;

namespace {

// Shown from the start, with the window's captions and texts at hand.
struct KeywordEditor : Editor {
    // Showing the form at construction lets every test that relies on focus, typing or grabbing
    // pixels work without showing it again.
    KeywordEditor() { form.show(); }
    // Labels are looked up by object name, so label(3) finds the child named "Label3".
    QLabel* label(int i) { return child<QLabel>(QStringLiteral("Label%1").arg(i)); }
    // Collects, in a fixed order, every caption a keyword can change: the window title, the frame
    // title, the File menu title, both buttons and the seven labels. Tests compare a snapshot
    // taken before an action with one taken after, to prove that nothing else moved.
    QStringList captions() {
        QStringList all{form.windowTitle(), child<QGroupBox>("Frame1")->title(),
                        child<QMenu>("fFile")->title(), child<QPushButton>("Command2")->text(),
                        child<QPushButton>("Command1")->text()};
        for (int i = 1; i <= 7; ++i)
            all << label(i)->text();
        return all;
    }
    // Snapshots boxes 1 to 49 in order, so box k sits at index k-1. It is used inside a prompt
    // callback to see the boxes as they stood when a message appeared.
    QStringList texts() {
        QStringList all;
        for (int k = 1; k <= 49; ++k)
            all << box(k)->text();
        return all;
    }
};

// These are the 28 texts that Drub is expected to write into boxes 1 to 28, in box order. Each is
// padded with spaces to exactly six characters, for example "Muk   ".
const QStringList kDrubNames = {"Pichu ", "Golem ", "Zubat ", "Ekans ", "Arbok ", "Unown ",
                                "Paras ", "Gloom ", "Abra  ", "Ditto ", "Yanma ", "Muk   ",
                                "Aipom ", "Magby ", "Jynx  ", "Natu  ", "Xatu  ", "Seel  ",
                                "Eevee ", "Doduo ", "Entei ", "Lugia ", "Ho-oh ", "Mew   ",
                                "Ash   ", "Misty ", "Brock ", "Lance "};

} // namespace

// Each slot builds its own KeywordEditor, so the effect of one keyword never carries into another
// test.
class KeywordTest : public QObject {
    Q_OBJECT

private slots:
    // Typing one key at a time makes the editor see every partial text. No prefix and no wrongly
    // cased word may act, and the effect must appear once the text is exactly "Wemp".
    void wempTypedLetterByLetter() {
        KeywordEditor e;
        // The size is recorded before the keyword to prove that the much longer Apply caption
        // leaves the button's size alone.
        const QSize applySize = e.child<QPushButton>("Command2")->size();
        QTest::keyClicks(e.box(43), QStringLiteral("Wem"));
        QCOMPARE(e.form.windowTitle(), QStringLiteral("Kestrow"));
        QTest::keyClicks(e.box(43), QStringLiteral("P"));
        // "WemP" differs from the keyword only in case, so the match is case-sensitive.
        QCOMPARE(e.form.windowTitle(), QStringLiteral("Kestrow")); // "WemP"
        // Backspace takes "WemP" back to "Wem", and the following "p" completes the keyword.
        QTest::keyClick(e.box(43), Qt::Key_Backspace);
        QTest::keyClicks(e.box(43), QStringLiteral("p"));
        // Each row carries its expected length, so a miscounted escape in the literal fails the
        // length check first. For example, "|\\|3ss" is six characters: |, \, |, 3, s, s.
        const struct {
            const char* name;
            QString caption;
            int length;
        } expected[] = {
            {"Label1", "|\\|3ss", 6},
            {"Label2", "|D4uL4", 6},
            {"Label3", "_|3fF", 5},
            {"Label4", "|D0o", 4},
            {"Label5", "|c1|\\|G", 7},
            {"Label6", "f4\\/0r1t3 f0oD", 14},
            {"Label7", "f4\\/0r1t3 t|-|4|\\|g", 19},
        };
        // The length is checked before the text, so a literal that lost a backslash is reported as
        // a literal fault and not as a caption fault.
        for (const auto& row : expected) {
            QCOMPARE(row.caption.size(), row.length);
            QCOMPARE(e.child<QLabel>(row.name)->text(), row.caption);
        }
        QCOMPARE(e.child<QPushButton>("Command2")->text(), QStringLiteral("4|D|DlY c|-|4nG3s"));
        QCOMPARE(e.form.windowTitle(), QStringLiteral("WHAHAHA I have h4x0r3d your butt off!!"));
        QCOMPARE(e.child<QMenu>("fFile")->title(), QStringLiteral("f1L3"));
        QCOMPARE(e.child<QGroupBox>("Frame1")->title(), QStringLiteral("d0|\\|t c4r3"));
        QCOMPARE(e.child<QGroupBox>("Frame1")->title().size(), 11);
        // Exit and the menu items keep theirs; sizes stay.
        QCOMPARE(e.child<QPushButton>("Command1")->text(), QStringLiteral("E&xit"));
        QCOMPARE(e.child<QAction>("Romy")->text(), QStringLiteral("&Load ROM"));
        QCOMPARE(e.child<QAction>("Exito")->text(), QStringLiteral("E&xit"));
        QCOMPARE(e.child<QPushButton>("Command2")->size(), applySize);
        // A fifth letter changes nothing back.
        const QStringList after = e.captions();
        QTest::keyClick(e.box(43), Qt::Key_S);
        QCOMPARE(e.captions(), after);
        // Wemp only changes captions; it never shows a message box.
        QVERIFY(e.prompter.boxes.isEmpty());
    }

    // Each of the seven keywords gives four near misses: all lower case, all upper case, a leading
    // space and a trailing space. That makes 28 rows, each named after its own text.
    void nearMissesMatchNothing_data() {
        QTest::addColumn<QString>("text");
        for (const char* word : {"Wemp", "Drub", "Klomp", "Lurf", "Pimbo", "Bazz", "Yelk"}) {
            const QString w = QString::fromLatin1(word);
            QTest::newRow(qPrintable(w.toLower())) << w.toLower();
            QTest::newRow(qPrintable(w.toUpper())) << w.toUpper();
            QTest::newRow(qPrintable(" " + w)) << " " + w;
            QTest::newRow(qPrintable(w + " ")) << w + " ";
        }
    }

    // setText gives the whole text in one step. The test then checks that there are no caption
    // changes, that box 1 (Drub's first target) is still empty, that no message appeared, and that
    // the frame is not filled (Lurf's effect).
    void nearMissesMatchNothing() {
        QFETCH(QString, text);
        KeywordEditor e;
        const QStringList captions = e.captions();
        e.box(43)->setText(text);
        QCOMPARE(e.captions(), captions);
        QCOMPARE(e.box(1)->text(), QString());
        QVERIFY(e.prompter.boxes.isEmpty());
        QVERIFY(!e.child<QGroupBox>("Frame1")->autoFillBackground());
    }

    void drubPasted() {
        KeywordEditor e;
        e.box(29)->setText(QStringLiteral("King"));
        e.box(42)->setText(QStringLiteral("Food"));
        e.box(49)->setText(QStringLiteral("Thing"));
        // Focusing box 43 first makes the insert act on the focused box, as a paste would.
        e.box(43)->setFocus();
        // insert() puts all four letters in with a single edit, so the editor sees "Drub" directly
        // without passing through "D", "Dr" or "Dru".
        e.box(43)->insert(QStringLiteral("Drub")); // one step, as a paste
        for (int k = 1; k <= 28; ++k) {
            QCOMPARE(e.box(k)->text(), kDrubNames[k - 1]);
            QCOMPARE(e.box(k)->text().size(), 6);
        }
        QCOMPARE(e.form.windowTitle(), QString::fromUtf8("Gotta catch em' all! ~Pokémon~"));
        // Boxes outside 1 to 28 are left as they were, whether they sit before the keyword box
        // (29, 42) or after it (49).
        QCOMPARE(e.box(29)->text(), QStringLiteral("King"));
        QCOMPARE(e.box(42)->text(), QStringLiteral("Food"));
        QCOMPARE(e.box(49)->text(), QStringLiteral("Thing"));
        // Typed again, it overwrites edits made since.
        e.box(1)->setText(QStringLiteral("Ness"));
        // Clearing first makes the next setText a change from empty to "Drub", so the keyword is
        // seen again even though box 43 already held it.
        e.box(43)->setText(QString());
        e.box(43)->setText(QStringLiteral("Drub"));
        QCOMPARE(e.box(1)->text(), QStringLiteral("Pichu "));
    }

    void klompAndLurf() {
        KeywordEditor e;
        // Klomp only sets the window title. Lurf then replaces that title, which shows that the
        // last keyword wins.
        e.box(43)->setText(QStringLiteral("Klomp"));
        QCOMPARE(e.form.windowTitle(),
                 QStringLiteral("Drink milk! You flatter wit your jibba-jabber, foo!"));

        auto* frame = e.child<QGroupBox>("Frame1");
        // Colors of a name box, the central area and the Apply button are recorded before Lurf, to
        // prove that Lurf recolors only the frame and the labels.
        const QColor boxBase = e.box(1)->palette().color(QPalette::Base);
        const QColor boxText = e.box(1)->palette().color(QPalette::Text);
        const QColor boxWindow = e.box(1)->palette().color(QPalette::Window);
        const QColor outside = e.form.centralWidget()->palette().color(QPalette::Window);
        const QColor button = e.child<QPushButton>("Command2")->palette().color(QPalette::Button);
        e.box(43)->setText(QStringLiteral("Lurf"));
        QCOMPARE(frame->palette().color(QPalette::Window), QColor(0, 0, 0));
        // The black Window color only shows on screen when autoFillBackground is on, so both are
        // checked.
        QVERIFY(frame->autoFillBackground());
        for (int i = 1; i <= 7; ++i) {
            QCOMPARE(e.label(i)->palette().color(QPalette::WindowText), QColor(255, 0, 255));
            QCOMPARE(e.label(i)->palette().color(QPalette::Window), QColor(0, 0, 0));
            QVERIFY(e.label(i)->autoFillBackground());
        }
        QCOMPARE(e.form.windowTitle(), QStringLiteral("Edisnoom ot emoclew..."));
        // The boxes sampled are the first one, the last one Drub writes, the keyword box and the
        // last box.
        for (int k : {1, 28, 43, 49}) {
            QCOMPARE(e.box(k)->palette().color(QPalette::Base), boxBase);
            QCOMPARE(e.box(k)->palette().color(QPalette::Text), boxText);
            QCOMPARE(e.box(k)->palette().color(QPalette::Window), boxWindow);
        }
        QCOMPARE(e.form.centralWidget()->palette().color(QPalette::Window), outside);
        QCOMPARE(e.child<QPushButton>("Command2")->palette().color(QPalette::Button), button);
        // The frame really paints black behind the labels.
        const QImage shot = frame->grab().toImage();
        QCOMPARE(shot.pixelColor(420, 150), QColor(0, 0, 0));
    }

    void messages_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("message");
        // Each row pairs a keyword with the exact text of its message. Bazz, typed before any ROM
        // is loaded, only says "Boom!" and asks nothing.
        QTest::newRow("Pimbo") << "Pimbo"
                               << "One day I will be on the staff of a big EarthBound fan site.";
        QTest::newRow("Yelk") << "Yelk"
                              << "I love Quorra with all my heart forever.";
        QTest::newRow("Bazz before any load") << "Bazz"
                                              << "Boom!";
    }

    void messages() {
        QFETCH(QString, keyword);
        QFETCH(QString, message);
        KeywordEditor e;
        const QStringList captions = e.captions();
        // The keyword is typed letter by letter, so a message appearing for a prefix would raise
        // the box count above one.
        QTest::keyClicks(e.box(43), keyword);
        QCOMPARE(e.prompter.boxes.size(), 1);
        QCOMPARE(e.prompter.boxes[0].title, QStringLiteral("Kestrow"));
        QCOMPARE(e.prompter.boxes[0].text, message);
        QCOMPARE(e.prompter.boxes[0].icon, MessageIcon::None);
        QVERIFY(!e.prompter.boxes[0].question);
        QCOMPARE(e.captions(), captions);
        // ends stays 0: none of these messages ends the program.
        QCOMPARE(e.ends, 0);
    }

    void bazz_data() {
        // answers holds the scripted replies to the questions, in order. deleted says whether the
        // ROM file should be gone afterwards.
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("No") << QList<bool>{false} << false;
        QTest::newRow("Yes, then No") << QList<bool>{true, false} << false;
        QTest::newRow("Yes, then Yes") << QList<bool>{true, true} << true;
    }

    void bazz() {
        QFETCH(QList<bool>, answers);
        QFETCH(bool, deleted);
        QTemporaryDir dir;
        const QString rom = dir.filePath(QStringLiteral("game.smc"));
        // The image is built unheadered and only needs the title at the place the header detection
        // checks. chooseRom then loads it, so Bazz has a file to offer for deletion.
        QVERIFY(MakeImage(rom, false));
        KeywordEditor e;
        e.chooseRom(rom);
        e.prompter.answers = answers;
        e.box(43)->setText(QStringLiteral("Bazz"));
        // No question went unanswered and every scripted answer was used, so the prompter asked
        // exactly as many questions as there are answers.
        QVERIFY(!e.prompter.unansweredQuestion);
        QVERIFY(e.prompter.answers.isEmpty());

        const QList<Box>& boxes = e.prompter.boxes;
        QVERIFY(boxes.size() >= 2);
        QCOMPARE(boxes[0].title, QStringLiteral("Hidden Bazz"));
        QCOMPARE(boxes[0].text, QStringLiteral("Would you like to erase your ROM?"));
        QCOMPARE(boxes[0].icon, MessageIcon::Warning);
        QVERIFY(boxes[0].question);
        // The second, Critical question only follows a Yes to the first, which is when two answers
        // are scripted.
        if (answers.size() == 2) {
            QCOMPARE(boxes[1].title, QStringLiteral("Hidden Bazz"));
            QCOMPARE(boxes[1].text, QStringLiteral("Are you sure? You will not be able to "
                                                   "rescue it. It will be gone permanently."));
            QCOMPARE(boxes[1].icon, MessageIcon::Critical);
            QVERIFY(boxes[1].question);
        }
        if (deleted) {
            // Deleting the file shows no further message and ends the program once.
            QCOMPARE(boxes.size(), 2);
            QVERIFY(!QFile::exists(rom));
            QCOMPARE(e.ends, 1);
        } else {
            // When the file is not deleted, there is one box per answer plus the closing "No..."
            // message. For example, {true, false} gives 2 + 1 = 3 boxes.
            QCOMPARE(boxes.size(), answers.size() + 1);
            QCOMPARE(boxes.last().title, QStringLiteral("Kestrow"));
            QCOMPARE(boxes.last().text, QStringLiteral("No...I didn't think so."));
            QCOMPARE(boxes.last().icon, MessageIcon::None);
            QVERIFY(!boxes.last().question);
            QVERIFY(QFile::exists(rom));
            QCOMPARE(e.ends, 0);
        }
    }

    // A path that names a folder cannot be deleted (the loaded ROM was
    // replaced by a folder of its name): the error is shown, the folder
    // stays and the program goes on.
    void bazzDeletionFails() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("game.smc"));
        // A real image is created first so that chooseRom can load it. The file is then swapped
        // for a folder of the same name, so the deletion targets a directory.
        QVERIFY(MakeImage(folder, false));
        KeywordEditor e;
        e.chooseRom(folder);
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkdir(folder));
        // This edit to box 1 must survive the failed deletion, showing that nothing was reloaded
        // or reset.
        e.box(1)->setText(QStringLiteral("Ness"));
        e.prompter.answers = {true, true};
        e.box(43)->setText(QStringLiteral("Bazz"));
        // There are three boxes: the two questions and then the error.
        QCOMPARE(e.prompter.boxes.size(), 3);
        const Box& error = e.prompter.boxes[2];
        QCOMPARE(error.title, QStringLiteral("Kestrow"));
        QCOMPARE(error.icon, MessageIcon::Critical);
        QVERIFY(error.text.contains(folder));
        // QVERIFY2 prints the actual text on failure. The message must carry the system's reason
        // as well as the path.
        QVERIFY2(error.text.contains(QStringLiteral("Is a directory")), qPrintable(error.text));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(e.ends, 0);
        QCOMPARE(e.box(1)->text(), QStringLiteral("Ness"));
        QCOMPARE(e.form.windowTitle(), QStringLiteral("Kestrow"));
    }

    // Field 43 is filled before 44 to 49 are read: the keyword acts in the
    // middle of the load.
    void keywordReadDuringLoad() {
        QTemporaryDir dir;
        const QString rom = dir.filePath(QStringLiteral("pimbo.smc"));
        QVERIFY(MakeImage(rom, false));
        // "Pimbo" and a byte without a character, so the field reads as the
        // bare keyword.
        QVERIFY(PutField(rom, false, 43, QByteArray::fromHex("80999d929fff")));
        // Field 42 gets a known value, so the snapshot can show that fields before 43 were already
        // filled when the message appeared.
        QVERIFY(PutField(rom, false, 42, QByteArray::fromHex("809591000000")));
        // Field 44 gets a known value that must only reach its box after the message.
        QVERIFY(PutField(rom, false, 44, QByteArray::fromHex("7c959191a300")));
        const QByteArray original = FileBytes(rom);

        KeywordEditor e;
        // pick is the path handed to Load ROM. Filling every box with "old" marks the boxes the
        // load has not reached yet.
        e.pick = rom;
        for (int k = 1; k <= 49; ++k)
            e.box(k)->setText(QStringLiteral("old"));
        QStringList seen;
        // onShow runs as the message is shown, which is in the middle of the load.
        e.prompter.onShow = [&](const Box&) { seen = e.texts(); };
        e.child<QAction>("Romy")->trigger();
        QCOMPARE(e.prompter.boxes.size(), 1);
        QCOMPARE(e.prompter.boxes[0].text,
                 QStringLiteral("One day I will be on the staff of a big EarthBound fan site."));
        // seen holds box k at index k-1, so seen[41] is box 42 and seen[42] is the keyword box.
        QCOMPARE(seen.size(), 49);
        QCOMPARE(seen[41], QStringLiteral("Pea   "));
        QCOMPARE(seen[42], QStringLiteral("Pimbo"));
        for (int k = 44; k <= 49; ++k)
            QCOMPARE(seen[k - 1], QStringLiteral("old"));
        // Afterwards the load goes on.
        QCOMPARE(e.box(44)->text(), QStringLiteral("Leaas "));
        // Field 49 was never written by PutField. The test expects six spaces there after the
        // load.
        QCOMPARE(e.box(49)->text(), QStringLiteral("      "));
        // And applying it back changes nothing in the file.
        e.child<QPushButton>("Command2")->click();
        QCOMPARE(FileBytes(rom), original);
    }

    // Every load checks the box, also when the text it sets is the text the
    // box already holds.
    void sameKeywordLoadedAgainActsAgain() {
        QTemporaryDir dir;
        const QString rom = dir.filePath(QStringLiteral("yelk.smc"));
        QVERIFY(MakeImage(rom, false));
        QVERIFY(PutField(rom, false, 43, QByteArray::fromHex("89959c9bffff"))); // "Yelk"
        KeywordEditor e;
        e.pick = rom;
        const QString yelk = QStringLiteral("I love Quorra with all my heart forever.");
        e.child<QAction>("Romy")->trigger();
        QCOMPARE(e.prompter.boxes.size(), 1);
        // The second load sets box 43 to the text it already holds, yet a second message appears.
        // So the load checks the box itself and does not depend on a text change.
        e.child<QAction>("Romy")->trigger();
        QCOMPARE(e.prompter.boxes.size(), 2);
        QCOMPARE(e.prompter.boxes[1].text, yelk);
        QCOMPARE(e.box(43)->text(), QStringLiteral("Yelk"));

        // Typed first, then loaded: once for the typing, once for the load.
        KeywordEditor typed;
        typed.pick = rom;
        // Typing shows the message once, and loading the same text afterwards shows it again.
        QTest::keyClicks(typed.box(43), QStringLiteral("Yelk"));
        QCOMPARE(typed.prompter.boxes.size(), 1);
        typed.child<QAction>("Romy")->trigger();
        QCOMPARE(typed.prompter.boxes.size(), 2);
        QCOMPARE(typed.prompter.boxes[1].text, yelk);
    }

    void bazzReadDuringLoadDeletesAndStops() {
        QTemporaryDir dir;
        const QString rom = dir.filePath(QStringLiteral("bazz.sfc"));
        // This is a headered image, so TableOffset puts the fields 0x200 bytes later than in the
        // other tests.
        QVERIFY(MakeImage(rom, true));
        QVERIFY(PutField(rom, true, 43, QByteArray::fromHex("7291aaaaffff"))); // "Bazz"
        QVERIFY(PutField(rom, true, 44, QByteArray::fromHex("7c959191a300")));
        KeywordEditor e;
        e.pick = rom;
        e.prompter.answers = {true, true};
        e.child<QAction>("Romy")->trigger();
        // There are exactly two boxes, the two questions. No message follows the deletion, and the
        // load ends there.
        QCOMPARE(e.prompter.boxes.size(), 2);
        QVERIFY(!QFile::exists(rom));
        QCOMPARE(e.ends, 1);
        // Box 43 is filled before Bazz acts. Box 44 is never reached, even though its field was
        // written above.
        QCOMPARE(e.box(43)->text(), QStringLiteral("Bazz"));
        QCOMPARE(e.box(44)->text(), QString()); // never filled
    }

    void keywordPaddedWithZerosDoesNotMatch() {
        QTemporaryDir dir;
        const QString rom = dir.filePath(QStringLiteral("klomp.smc"));
        QVERIFY(MakeImage(rom, false));
        // The field ends in two zero bytes instead of the terminator used elsewhere. Box 43
        // therefore shows "Bazz  " with trailing spaces, and the exact match finds no keyword.
        QVERIFY(PutField(rom, false, 43, QByteArray::fromHex("7291aaaa0000"))); // "Bazz  "
        KeywordEditor e;
        e.pick = rom;
        e.child<QAction>("Romy")->trigger();
        QCOMPARE(e.box(43)->text(), QStringLiteral("Bazz  "));
        // No question was asked and the file remains.
        QVERIFY(e.prompter.boxes.isEmpty());
        QVERIFY(QFile::exists(rom));
    }
};

// QTEST_MAIN provides main(), creating the QApplication and running every private slot in order.
QTEST_MAIN(KeywordTest)
#include "keywords_tests.moc"
