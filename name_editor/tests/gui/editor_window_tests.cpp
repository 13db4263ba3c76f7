// Widget tests of the editor window: layout, keyboard, Load/Apply/Save on
// generated images and the failure paths.
#include "editor_fixture.h"
#include "editor_window.h"
#include "rom_picker.h"
#include "rom_picker_dialog.h"
#include "scripted_prompter.h"
#include "test_images.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <utility>

using namespace kestrow::gui;
using namespace kestrow::gui::testing;
using namespace kestrow::testing;

namespace {

// Converts the layout's units to pixels by integer division, which truncates: Px(6720, 120, 855,
// 615) gives QRect(448, 8, 57, 41), and a height of 405 gives 27.
QRect Px(int left, int top, int width, int height) {
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

} // namespace

// Each slot builds its own Editor or window, so no widget state carries from one test to the next;
// the slots that change the application font or the current folder set them back before they check
// anything.
class EditorWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Checks the window's fixed frame and its File menu; the menu's commands can be reached only
    // through their & access keys, since none of them has a shortcut.
    void windowAndMenu() {
        Editor e;
        e.form.show();
        QCOMPARE(e.form.windowTitle(), QStringLiteral("Kestrow"));
        QVERIFY(!e.form.windowIcon().isNull());
        const QImage icon(QStringLiteral(":/kestrow.png"));
        QCOMPARE(icon.size(), QSize(32, 32));
        QCOMPARE(icon.format(), QImage::Format_Indexed8);
        QVERIFY(icon.colorCount() <= 256);
        // The designed client area lies under the menu bar, with the status
        // line below it; the window keeps exactly that size.
        QWidget* client = e.form.centralWidget();
        // The menu and status bar heights depend on the style, so the expected geometry is built
        // from the measured heights rather than from fixed numbers.
        const int menuHeight = e.form.menuBar()->height();
        const int statusHeight = e.form.statusBar()->height();
        QVERIFY(menuHeight > 0);
        QVERIFY(statusHeight > 0);
        QCOMPARE(client->geometry(), QRect(0, menuHeight, 509, 246));
        QCOMPARE(e.form.statusBar()->geometry().top(), menuHeight + 246);
        QCOMPARE(e.form.size(), QSize(509, 246 + menuHeight + statusHeight));
        // Equal minimum and maximum sizes mean the user cannot resize the window.
        QCOMPARE(e.form.minimumSize(), e.form.maximumSize());

        auto* file = e.child<QMenu>(QStringLiteral("fFile"));
        QVERIFY(file);
        QCOMPARE(file->title(), QStringLiteral("&File"));
        const QList<QAction*> items = file->actions();
        QCOMPARE(items.size(), 4);
        // The empty strings stand at the separator's index, which the loop skips, so the lists
        // stay aligned with items.
        const QStringList names = {"Romy", "Savor", "", "Exito"};
        const QStringList texts = {"&Load ROM", "&Save ROM", "", "E&xit"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(items[i]->isSeparator(), i == 2);
            if (i == 2)
                continue;
            QCOMPARE(items[i]->objectName(), names[i]);
            QCOMPARE(items[i]->text(), texts[i]);
            QVERIFY(items[i]->shortcut().isEmpty());
        }
    }

    // Six of the widest letters show whole in every box: with the cursor at
    // the end the first letter is still at the box's left edge, and with the
    // cursor at the start the last one is still inside the right edge.
    void widestNamesShowWhole_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("WWWWWW") << QStringLiteral("WWWWWW");
        QTest::newRow("MMMMMM") << QStringLiteral("MMMMMM");
        QTest::newRow("Ness then WWWWWW") << QStringLiteral("Ness|WWWWWW");
    }

    // Each row's name is split on '|' and the pieces are typed one after another, so "Ness|WWWWWW"
    // checks a box whose short text is replaced by a wide one; only the last piece is shown when
    // the checks run.
    void widestNamesShowWhole() {
        QFETCH(QString, name);
        Editor e;
        e.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e.form));
        // All 49 name boxes are checked, because their widths are not all the same (735 or 855
        // units).
        for (int k = 1; k <= 49; ++k) {
            QLineEdit* box = e.box(k);
            for (const QString& typed : name.split(QLatin1Char('|')))
                box->setText(typed);
            const QString shown = box->text();
            const int middle = box->height() / 2;
            // The box scrolls its text when it paints.
            box->setCursorPosition(int(shown.size()));
            box->repaint();
            QVERIFY2(box->cursorPositionAt(QPoint(0, middle)) == 0, qPrintable(box->objectName()));
            box->setCursorPosition(0);
            box->repaint();
            // With the cursor back at the start, the rightmost pixel must map to the position
            // after the last letter, so the whole text fits between the edges.
            QVERIFY2(box->cursorPositionAt(QPoint(box->width() - 1, middle)) == shown.size(),
                     qPrintable(box->objectName()));
        }
        // A name that fits keeps the window's font as it is.
        e.box(1)->setText(QStringLiteral("Ness"));
        QCOMPARE(e.box(1)->font(), e.form.font());
    }

    // A desktop set to a large font leaves the windows exactly as they are
    // drawn at the default one, and they use the face they are laid out for.
    void largeSystemFontKeepsTheLayout() {
        // Builds a new editor and picker dialog on every call, so each grab shows the widgets as
        // laid out under the application font current at that call.
        const auto draw = [] {
            ScriptedPrompter prompter;
            QString pick;
            FixedPicker picker(pick);
            int ends = 0;
            CountingEnd end(ends);
            EditorWindow editor(prompter, picker, end);
            RomPickerDialog romPicker(prompter);
            return std::pair{editor.grab().toImage(), romPicker.grab().toImage()};
        };
        const auto atDefault = draw();
        const QFont systemFont = QApplication::font();
        // The font is put back before any check runs, because a failing QVERIFY returns from the
        // slot and would leave the large font for every later test.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 16));
        const auto atLarge = draw();
        QApplication::setFont(systemFont);
        // The images must match pixel for pixel, so the widgets must not take their font from the
        // application.
        QVERIFY(atLarge.first == atDefault.first);
        QVERIFY(atLarge.second == atDefault.second);
        Editor e;
        // QFontInfo reports the face that was actually resolved, not the family that was asked
        // for.
        QCOMPARE(QFontInfo(e.form.font()).family(), QStringLiteral("Liberation Sans"));
    }

    // Each row names a widget, its parent's object name ("client" for the central widget, "Frame1"
    // for the group box), its expected caption and its geometry in layout units.
    void controlGeometry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("rect");
        const QString client = QStringLiteral("client");
        const QString frame = QStringLiteral("Frame1");
        // Px(0, 0, 6615, 3615) is QRect(0, 0, 441, 241), which sits inside the 509 by 246 client
        // area.
        QTest::newRow("Frame1") << "Frame1" << client << "Don't Care" << Px(0, 0, 6615, 3615);
        QTest::newRow("Command2") << "Command2" << client << "Apply Changes"
                                  << Px(6720, 120, 855, 615);
        QTest::newRow("Command1") << "Command1" << client << "E&xit" << Px(6720, 720, 855, 375);
        // Every label is 255 units high, which is 17 pixels; Label1 to Label7 take the entries in
        // this order.
        const struct {
            const char* caption;
            int left, top, width;
        } labels[] = {{"Ness:", 120, 240, 495},
                      {"Paula:", 1680, 240, 615},
                      {"Jeff:", 3240, 240, 495},
                      {"Poo:", 4800, 240, 615},
                      {"King:", 120, 1800, 495},
                      {"Favorite Food:", 120, 2400, 1095},
                      {"Favorite Thing:", 120, 3000, 1215}};
        for (int i = 0; i < 7; ++i) {
            const QString name = QStringLiteral("Label%1").arg(i + 1);
            QTest::newRow(qPrintable(name))
                << name << frame << labels[i].caption
                << Px(labels[i].left, labels[i].top, labels[i].width, 255);
        }
        // The four character groups, box by box.
        const struct {
            // Entry k-1 belongs to Text k; every box is 735 units wide (49 pixels), and the
            // heights of 375 and 405 give 25 and 27 pixels.
            int left, top, height;
        } boxes[28] = {{840, 240, 375},   {120, 600, 375},   {120, 960, 375},   {120, 1320, 405},
                       {840, 600, 375},   {840, 960, 375},   {840, 1320, 375},  {2400, 240, 375},
                       {1680, 600, 375},  {1680, 960, 375},  {1680, 1320, 375}, {2400, 600, 405},
                       {2400, 960, 375},  {2400, 1320, 375}, {3960, 240, 375},  {3240, 600, 405},
                       {3240, 960, 375},  {3240, 1320, 375}, {3960, 600, 375},  {3960, 960, 375},
                       {3960, 1320, 375}, {5520, 240, 405},  {4800, 600, 405},  {4800, 960, 375},
                       {4800, 1320, 375}, {5520, 600, 405},  {5520, 960, 375},  {5520, 1320, 405}};
        for (int k = 1; k <= 28; ++k) {
            const QString name = QStringLiteral("Text%1").arg(k);
            QTest::newRow(qPrintable(name))
                << name << frame << QString()
                << Px(boxes[k - 1].left, boxes[k - 1].top, 735, boxes[k - 1].height);
        }
        // The King, Favorite Food and Favorite Thing rows.
        const int lefts[7] = {120, 960, 1800, 2640, 3480, 4320, 5160};
        const int tops[3] = {2040, 2640, 3240};
        // Text29 to Text49 make 21 boxes in 7 columns and 3 rows: column (k-29)%7, row (k-29)/7.
        // For Text37, 8 gives column 1 and row 1, so Px(960, 2640, 855, 285) is QRect(64, 176, 57,
        // 19).
        for (int k = 29; k <= 49; ++k) {
            const QString name = QStringLiteral("Text%1").arg(k);
            QTest::newRow(qPrintable(name))
                << name << frame << QString()
                << Px(lefts[(k - 29) % 7], tops[(k - 29) / 7], 855, 285);
        }
    }

    // The type of the widget picks the check: labels, buttons and the group box compare their
    // caption, and any other widget must be a line edit that caps input at six characters and
    // starts empty.
    void controlGeometry() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QString, caption);
        QFETCH(QRect, rect);
        Editor e;
        e.form.show();
        auto* widget = e.child<QWidget>(name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        QCOMPARE(widget->geometry(), rect);
        // Labels and the frame must refuse focus, so Tab moves only between the boxes and buttons.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QCOMPARE(label->text(), caption);
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(button->text(), caption);
        } else if (auto* frame = qobject_cast<QGroupBox*>(widget)) {
            QCOMPARE(frame->title(), caption);
            QCOMPARE(frame->focusPolicy(), Qt::NoFocus);
        } else {
            auto* box = qobject_cast<QLineEdit*>(widget);
            QVERIFY(box);
            QCOMPARE(box->maxLength(), 6);
            QVERIFY(box->text().isEmpty());
        }
    }

    // Only Apply Changes is the default button; Exit is not.
    void buttonRoles() {
        Editor e;
        QVERIFY(e.child<QPushButton>(QStringLiteral("Command2"))->isDefault());
        QVERIFY(!e.child<QPushButton>(QStringLiteral("Command1"))->isDefault());
    }

    // Starting from Text1, each Tab must land on the next name in this list. The order is not
    // numeric: Apply sits after Text28, Text36 and Text37 come after Text42, and after Exit the
    // focus wraps back to Text1.
    void tabOrderAndInitialFocus() {
        Editor e;
        e.showActive();
        QCOMPARE(QApplication::focusWidget(), e.box(1));
        QStringList expected;
        for (int k = 2; k <= 28; ++k)
            expected << QStringLiteral("Text%1").arg(k);
        expected << "Command2";
        for (int k = 29; k <= 35; ++k)
            expected << QStringLiteral("Text%1").arg(k);
        for (int k = 38; k <= 42; ++k)
            expected << QStringLiteral("Text%1").arg(k);
        expected << "Text36"
                 << "Text37";
        for (int k = 43; k <= 49; ++k)
            expected << QStringLiteral("Text%1").arg(k);
        expected << "Command1"
                 << "Text1";
        for (const QString& next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // Checked first so that a null focus widget fails the test instead of being
            // dereferenced by the comparison below.
            QVERIFY(QApplication::focusWidget());
            QCOMPARE(QApplication::focusWidget()->objectName(), next);
        }
    }

    // The six-character cap holds for keystrokes and for a paste alike; nine characters are
    // offered each time and only the first six stay.
    void typingAndPastingStopAtSix() {
        Editor e;
        e.showActive();
        QTest::keyClicks(e.box(7), QStringLiteral("ABCDEFGHI"));
        QCOMPARE(e.box(7)->text(), QStringLiteral("ABCDEF"));
        QApplication::clipboard()->setText(QStringLiteral("123456789"));
        // The paste half is skipped when the clipboard does not give back the text that was just
        // set.
        if (QApplication::clipboard()->text() != QStringLiteral("123456789"))
            QSKIP("no clipboard on this platform");
        e.box(8)->setFocus();
        QTest::keyClick(e.box(8), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(e.box(8)->text(), QStringLiteral("123456"));
    }

    void escapeAltXAndCloseEndTheProgram_data() {
        // way selects one of the six exits, numbered as the cases of the switch below.
        QTest::addColumn<int>("way");
        QTest::newRow("Esc in a name box") << 0;
        QTest::newRow("Esc on Apply Changes") << 1;
        QTest::newRow("Alt+X") << 2;
        QTest::newRow("Enter on the focused Exit button") << 3;
        QTest::newRow("close box") << 4;
        QTest::newRow("File > Exit") << 5;
    }

    // Every way must call the CountingEnd exactly once and ask no question, whatever widget has
    // focus.
    void escapeAltXAndCloseEndTheProgram() {
        QFETCH(int, way);
        Editor e;
        e.showActive();
        auto* exit = e.child<QPushButton>(QStringLiteral("Command1"));
        auto* apply = e.child<QPushButton>(QStringLiteral("Command2"));
        switch (way) {
        case 0:
            QTest::keyClick(e.box(20), Qt::Key_Escape);
            break;
        case 1:
            apply->setFocus();
            QTest::keyClick(apply, Qt::Key_Escape);
            break;
        case 2:
            // Alt+X is sent to a name box, so the access key has to work from anywhere in the
            // window, not only on the button.
            QTest::keyClick(e.box(3), Qt::Key_X, Qt::AltModifier);
            break;
        case 3:
            exit->setFocus();
            QTest::keyClick(exit, Qt::Key_Return);
            break;
        case 4:
            // Closing the window goes through the same end as the buttons.
            e.form.close();
            break;
        case 5:
            e.child<QAction>(QStringLiteral("Exito"))->trigger();
            break;
        }
        // Access keys press a button with a short animation.
        QTRY_COMPARE(e.ends, 1);
        QVERIFY(e.prompter.boxes.isEmpty()); // no question asked
    }

    // Alt+F opens the File menu; its access keys then run the commands.
    void fileMenuByKeyboard() {
        // Drives Load, Save and Exit only by keys: Alt+F opens the popup menu, and L, S and X pick
        // the entries by their access letters.
        QTemporaryDir dir;
        const QString rom = dir.filePath(QStringLiteral("game.smc"));
        QVERIFY(MakeImage(rom, false));
        QVERIFY(PutField(rom, false, 1, QByteArray::fromHex("7e95a3a30000"))); // "Ness"
        Editor e;
        e.pick = rom;
        e.showActive();

        QTest::keyClick(e.box(1), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_L);
        // The box shows six characters with trailing spaces after the load, so the loaded text is
        // longer than the name that was written.
        QTRY_COMPARE(e.box(1)->text(), QStringLiteral("Ness  "));

        e.box(1)->setText(QStringLiteral("Lucas"));
        QTest::keyClick(e.box(1), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_S);
        // Save writes the typed name to field 1 of the same file that Load read, because the path
        // is kept by the window.
        QTRY_COMPARE(FieldBytes(rom, false, 1), QByteArray::fromHex("7ca59391a300"));

        QTest::keyClick(e.box(1), Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_X);
        QTRY_COMPARE(e.ends, 1);
        QVERIFY(e.prompter.boxes.isEmpty());
    }

    void loadApplyAndSave_data() {
        QTest::addColumn<bool>("headered");
        QTest::newRow("unheadered image") << false;
        QTest::newRow("headered image") << true;
    }

    // Runs once without and once with a header; MakeImage, PutField and FieldBytes all take the
    // same flag, so field numbers name the same entry in both kinds of file.
    void loadApplyAndSave() {
        QFETCH(bool, headered);
        QTemporaryDir dir;
        const QString rom = dir.filePath(QStringLiteral("game.sfc"));
        QVERIFY(MakeImage(rom, headered));
        QVERIFY(PutField(rom, headered, 1, QByteArray::fromHex("7e95a3a30000")));  // "Ness  "
        QVERIFY(PutField(rom, headered, 2, QByteArray::fromHex("71ff72000000")));  // "AB   "
        QVERIFY(PutField(rom, headered, 49, QByteArray::fromHex("8aaa5e606900"))); // "Zz.09 "
        // A snapshot of the whole file, used to prove that Apply with no edits writes back
        // identical bytes.
        const QByteArray original = FileBytes(rom);

        Editor e;
        e.pick = rom;
        e.showActive();
        // Text typed before the load is overwritten by it with no question asked.
        e.box(30)->setText(QStringLiteral("typed"));
        e.child<QAction>(QStringLiteral("Romy"))->trigger();
        QVERIFY(e.prompter.boxes.isEmpty());
        QCOMPARE(e.form.romPath(), rom.toStdString());
        QCOMPARE(e.box(1)->text(), QStringLiteral("Ness  "));
        QCOMPARE(e.box(2)->text(), QStringLiteral("AB   "));
        QCOMPARE(e.box(30)->text(), QStringLiteral("      ")); // replaced without a warning
        QCOMPARE(e.box(49)->text(), QStringLiteral("Zz.09 "));

        // Apply without an edit leaves the file byte for byte as it was.
        e.child<QPushButton>(QStringLiteral("Command2"))->click();
        QVERIFY(e.prompter.boxes.isEmpty());
        QCOMPARE(FileBytes(rom), original);

        // An edited name, applied by Enter in a name box.
        e.box(1)->setFocus();
        e.box(1)->selectAll();
        QTest::keyClicks(e.box(1), QStringLiteral("Lucas"));
        // Return in a name box applies the changes at once, with no button pressed.
        QTest::keyClick(e.box(1), Qt::Key_Return);
        QCOMPARE(FieldBytes(rom, headered, 1), QByteArray::fromHex("7ca59391a300"));
        // Only the edited field changes; field 2 keeps its bytes, and the file keeps its length.
        QCOMPARE(FieldBytes(rom, headered, 2), QByteArray::fromHex("71ff72000000"));
        QCOMPARE(FileBytes(rom).size(), original.size());
        const QByteArray applied = FileBytes(rom);

        // Save ROM writes the same bytes as Apply Changes for the same texts.
        e.box(5)->setText(QStringLiteral("Ho-oh!"));
        e.child<QAction>(QStringLiteral("Savor"))->trigger();
        QCOMPARE(FieldBytes(rom, headered, 5), QByteArray::fromHex("789f009f9800"));
        const QByteArray saved = FileBytes(rom);
        e.child<QPushButton>(QStringLiteral("Command2"))->click();
        QCOMPARE(FileBytes(rom), saved);
        QVERIFY(applied != saved);

        // A second load shows what was written.
        e.child<QAction>(QStringLiteral("Romy"))->trigger();
        QCOMPARE(e.box(1)->text(), QStringLiteral("Lucas "));
        // "Ho-oh!" comes back as "Ho oh ": the two characters without a code were written as 0x00,
        // and those bytes read back as spaces.
        QCOMPARE(e.box(5)->text(), QStringLiteral("Ho oh "));
        QCOMPARE(e.ends, 0);
        QVERIFY(e.prompter.boxes.isEmpty());
    }

    // The window holds the path: a picker closed without a choice keeps it
    // (Load ROM reads the same file again), and loadRom, which `kestrow FILE`
    // uses, takes a path as the picker's choice does.
    void windowHoldsThePath() {
        // Two files with different layouts, one with a header and one without, show that the
        // window keeps a path of its own and reads each file by its own layout.
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first.smc"));
        const QString second = dir.filePath(QStringLiteral("second.sfc"));
        QVERIFY(MakeImage(first, false));
        QVERIFY(MakeImage(second, true));
        QVERIFY(PutField(first, false, 1, QByteArray::fromHex("7e95a3a30000"))); // "Ness  "
        QVERIFY(PutField(second, true, 1, QByteArray::fromHex("80919c9c9100"))); // "Palla "

        Editor e;
        QVERIFY(e.form.romPath().empty());
        e.pick = first;
        e.child<QAction>(QStringLiteral("Romy"))->trigger();
        // A null pick makes the picker return no choice, so the second Load reads the first file
        // again and throws away "edited".
        e.pick = QString();
        e.box(1)->setText(QStringLiteral("edited"));
        e.child<QAction>(QStringLiteral("Romy"))->trigger();
        QCOMPARE(e.form.romPath(), first.toStdString());
        QCOMPARE(e.box(1)->text(), QStringLiteral("Ness  "));

        // loadRom takes a path directly, and afterwards Apply writes only to that path; the first
        // file keeps its bytes.
        e.form.loadRom(second.toStdString());
        QCOMPARE(e.form.romPath(), second.toStdString());
        QCOMPARE(e.box(1)->text(), QStringLiteral("Palla "));
        e.box(1)->setText(QStringLiteral("Jeff"));
        e.child<QPushButton>(QStringLiteral("Command2"))->click();
        QCOMPARE(FieldBytes(second, true, 1), QByteArray::fromHex("7a9596960000"));
        QCOMPARE(FieldBytes(first, false, 1), QByteArray::fromHex("7e95a3a30000"));
        QVERIFY(e.prompter.boxes.isEmpty());
    }

    // Each row gives the kind of bad path and the system's wording that the error message must
    // contain.
    void failedLoadChangesNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder, picker confirmed with no file") << "folder"
                                                               << "Is a directory";
        QTest::newRow("missing file") << "missing"
                                      << "No such file or directory";
        QTest::newRow("file too short for the table") << "short"
                                                      << "";
    }

    // A load that fails keeps the loaded ROM, its path and every box: the
    // edits made before it are still written to that ROM by Apply, and the
    // path that failed is never written to.
    void failedLoadChangesNothing() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString rom = dir.filePath(QStringLiteral("game.sfc"));
        QVERIFY(MakeImage(rom, false));
        QVERIFY(PutField(rom, false, 1, QByteArray::fromHex("7e95a3a30000"))); // "Ness"
        // By default the path is the folder itself, with a trailing slash, as a picker confirmed
        // without a file would give.
        QString path = dir.path() + QStringLiteral("/");
        if (kind == QLatin1String("missing"))
            path = dir.filePath(QStringLiteral("gone.smc"));
        if (kind == QLatin1String("short")) {
            path = dir.filePath(QStringLiteral("short.smc"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A file of 1000 bytes, too short to hold the name table.
            file.write(QByteArray(1000, 'x'));
        }
        // Snapshot of the bad path, compared after the failed load and after Apply to show neither
        // of them wrote to it.
        const QByteArray before = FileBytes(path);

        Editor e;
        e.showActive();
        // chooseRom clears the recorded messages, so the count below sees only the failed load.
        e.chooseRom(rom);
        e.box(1)->setText(QStringLiteral("Lucas"));
        e.box(44)->setText(QStringLiteral("me"));
        e.pick = path;
        e.child<QAction>(QStringLiteral("Romy"))->trigger();
        QCOMPARE(e.prompter.boxes.size(), 1);
        const Box& box = e.prompter.boxes.first();
        QCOMPARE(box.title, QStringLiteral("Kestrow"));
        QCOMPARE(box.icon, MessageIcon::Critical);
        QVERIFY2(box.text.contains(path), qPrintable(box.text));
        QVERIFY2(box.text.contains(reason), qPrintable(box.text));
        // The path, the edited boxes, an untouched box and the title all keep what they held
        // before the failed load.
        QCOMPARE(e.form.romPath(), rom.toStdString());
        QCOMPARE(e.box(1)->text(), QStringLiteral("Lucas"));
        QCOMPARE(e.box(44)->text(), QStringLiteral("me"));
        QCOMPARE(e.box(2)->text(), QStringLiteral("      "));
        QCOMPARE(e.form.windowTitle(), QStringLiteral("Kestrow"));

        // Apply writes the edits into the ROM that was loaded.
        e.child<QPushButton>(QStringLiteral("Command2"))->click();
        // The count stays at one, so Apply after a failed load adds no message of its own.
        QCOMPARE(e.prompter.boxes.size(), 1);
        QCOMPARE(FieldBytes(rom, false, 1), QByteArray::fromHex("7ca59391a300"));
        QCOMPARE(FieldBytes(rom, false, 44), QByteArray::fromHex("9d9500000000"));
        QCOMPARE(FileBytes(path), before);
        // The missing path is not created by any write.
        QCOMPARE(QFile::exists(path), kind != QLatin1String("missing"));

        // Without any ROM loaded, a failed load leaves none: Apply says so.
        Editor fresh;
        fresh.pick = path;
        fresh.child<QAction>(QStringLiteral("Romy"))->trigger();
        QVERIFY(fresh.form.romPath().empty());
        fresh.child<QPushButton>(QStringLiteral("Command2"))->click();
        QCOMPARE(fresh.prompter.boxes.size(), 2);
        QVERIFY(fresh.prompter.boxes[1].text.contains(QStringLiteral("No ROM has been loaded")));
        QCOMPARE(FileBytes(path), before);
        QCOMPARE(e.ends + fresh.ends, 0);
        QVERIFY(e.form.isVisible());
    }

    // Names that the game's code changes or that a hero's five bytes cut are
    // named in the status line after the write, in kestrow-cli's words; the
    // bytes written are as without them. A load clears the line.
    void statusNamesChangedNames_data() {
        // Each row gives a field, the text typed into it, the bytes expected in the file and the
        // warnings the status line must list.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("letters without a code")
            << 30 << QStringLiteral("Yo-Yo!") << QByteArray::fromHex("899f00899f00")
            << QStringList{"field 30: characters without a code written as 0x00: \"-!\""};
        QTest::newRow("six letters for a hero")
            << 8 << QStringLiteral("Paulas") << QByteArray::fromHex("8091a59c91a3")
            << QStringList{"field 8 (Paula): \"Paulas\" takes six bytes, but the game keeps "
                           "each hero's name in 5"};
        QTest::newRow("both, for a hero")
            << 1 << QStringLiteral("Ho-oh!") << QByteArray::fromHex("789f009f9800")
            << QStringList{"field 1: characters without a code written as 0x00: \"-!\""};
        QTest::newRow("six letters for a hero, accented")
            << 22 << QStringLiteral("P\u00f6\u00f6ple") << QByteArray::fromHex("800000a09c95")
            << QStringList{"field 22 (Poo): \"P\u00f6\u00f6ple\" takes six bytes, but the game "
                           "keeps each hero's name in 5",
                           "field 22: characters without a code written as 0x00: "
                           "\"\u00f6\u00f6\""};
        // The King's field takes six letters with no warning; the five-byte warning is for heroes
        // only.
        QTest::newRow("six letters for the King")
            << 29 << QStringLiteral("Kingly") << QByteArray::fromHex("7b999e979ca9")
            << QStringList{};
    }

    void statusNamesChangedNames() {
        QFETCH(int, field);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, warnings);
        QTemporaryDir dir;
        const QString rom = dir.filePath(QStringLiteral("game.sfc"));
        QVERIFY(MakeImage(rom, false));
        Editor e;
        // Loads through chooseRom so no message from the load is counted, and the status line
        // starts out empty.
        e.chooseRom(rom);
        auto* status = e.child<QLabel>(QStringLiteral("statusLine"));
        QVERIFY(status);
        QCOMPARE(status->text(), QString());
        e.box(field)->setText(name);
        e.child<QPushButton>(QStringLiteral("Command2"))->click();
        QVERIFY(e.prompter.boxes.isEmpty());
        QCOMPARE(FieldBytes(rom, false, field), bytes);
        // Several warnings are joined by "; " in the line and by newlines in its tooltip.
        QCOMPARE(status->text(), warnings.join(QStringLiteral("; ")));
        QCOMPARE(status->toolTip(), warnings.join(QLatin1Char('\n')));

        // Writing again leaves the field as it is: its name still reads as
        // the game changed it, but a hero's six bytes are no news.
        e.child<QAction>(QStringLiteral("Savor"))->trigger();
        QCOMPARE(FieldBytes(rom, false, field), bytes);
        // Only the "without a code" warnings come back on the second write, because the box still
        // holds the typed name while the field already holds its six bytes.
        const QStringList again = warnings.filter(QStringLiteral("without a code"));
        QCOMPARE(status->text(), again.join(QStringLiteral("; ")));
        e.child<QAction>(QStringLiteral("Romy"))->trigger();
        QCOMPARE(status->text(), QString());

        // A write that fails leaves no word of an earlier one.
        e.box(field)->setText(name);
        e.child<QPushButton>(QStringLiteral("Command2"))->click();
        // Cutting the file to 1000 bytes makes the next Apply fail; the one message recorded is
        // that failure, and it clears the status line.
        QVERIFY(QFile::resize(rom, 1000));
        e.child<QPushButton>(QStringLiteral("Command2"))->click();
        QCOMPARE(e.prompter.boxes.size(), 1);
        QCOMPARE(status->text(), QString());
    }

    // Load ROM with the real picker: it opens modally at the current folder,
    // the chosen file is read, and the picker is gone afterwards.
    void loadThroughTheRealPicker() {
        // The canonical path is used because the picker reports the resolved folder, and the
        // temporary folder's path may go through a link.
        QTemporaryDir dir;
        const QString folder = QDir(dir.path()).canonicalPath();
        QVERIFY(MakeImage(folder + "/game.smc", false));
        QVERIFY(PutField(folder + "/game.smc", false, 1, QByteArray::fromHex("7e95a3a30000")));
        const QString oldCurrent = QDir::currentPath();
        // The picker opens at the current folder, so it is set to the folder holding game.smc and
        // put back right after the load, before any check.
        QDir::setCurrent(folder);

        ScriptedPrompter prompter;
        DialogRomPicker picker(prompter);
        int ends = 0;
        CountingEnd end(ends);
        EditorWindow form(prompter, picker, end);
        form.show();
        QString seenPath;
        bool modal = false;
        // The zero timer fires only once the picker's modal loop runs inside trigger(); it records
        // the picker's state, selects the first file and confirms. If no modal picker is found,
        // modal stays false and the check below fails.
        QTimer::singleShot(0, [&] {
            auto* picker = qobject_cast<RomPickerDialog*>(QApplication::activeModalWidget());
            if (!picker)
                return;
            modal = picker->isModal();
            seenPath = picker->path();
            auto* files = picker->findChild<QListWidget*>("File1");
            files->item(0)->setSelected(true);
            picker->findChild<QPushButton*>("Command1")->click();
        });
        form.findChild<QAction*>("Romy")->trigger();
        QDir::setCurrent(oldCurrent);

        QVERIFY(modal);
        QCOMPARE(seenPath, folder);
        QCOMPARE(form.romPath(), (folder + "/game.smc").toStdString());
        QCOMPARE(form.findChild<QLineEdit*>("Text1")->text(), QStringLiteral("Ness  "));
        QVERIFY(prompter.boxes.isEmpty());
        QCOMPARE(ends, 0);
        // Runs pending deferred deletions, so a picker removed with deleteLater is gone before
        // findChild looks for it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form.findChild<RomPickerDialog*>());
    }

    // Return in a box and Save ROM each try to write with no ROM loaded; each gives one critical
    // message, and the typed text is kept.
    void applyBeforeAnyLoad() {
        Editor e;
        e.showActive();
        e.box(1)->setText(QStringLiteral("Ness"));
        QTest::keyClick(e.box(1), Qt::Key_Return);
        e.child<QAction>(QStringLiteral("Savor"))->trigger();
        QCOMPARE(e.prompter.boxes.size(), 2);
        for (const Box& box : e.prompter.boxes) {
            QCOMPARE(box.title, QStringLiteral("Kestrow"));
            QCOMPARE(box.icon, MessageIcon::Critical);
            QVERIFY(box.text.contains(QStringLiteral("No ROM has been loaded")));
        }
        QVERIFY(e.form.romPath().empty());
        QCOMPARE(e.ends, 0);
        QCOMPARE(e.box(1)->text(), QStringLiteral("Ness"));
    }

    // A file without the game's title is written only after a Yes to one
    // question, whose default is No; No writes nothing and keeps every box.
    void untitledFileIsWrittenOnlyAfterAsking() {
        // The file is made like any image, then 11 bytes at 0xFFC0 are zeroed so it lacks the
        // title; the inner block closes the file before the window reads it.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("other.bin"));
        QVERIFY(MakeImage(file, false));
        QVERIFY(PutField(file, false, 1, QByteArray::fromHex("7e95a3a30000"))); // "Ness"
        {
            QFile title(file);
            QVERIFY(title.open(QIODevice::ReadWrite));
            QVERIFY(title.seek(0xFFC0));
            QCOMPARE(title.write(QByteArray(11, '\0')), qint64(11));
        }
        const QByteArray original = FileBytes(file);
        Editor e;
        e.pick = file;
        e.showActive();
        e.child<QAction>(QStringLiteral("Romy"))->trigger();
        // Reading does not check the title, so the load shows the name and asks nothing.
        QCOMPARE(e.box(1)->text(), QStringLiteral("Ness  ")); // reading is as before
        QVERIFY(e.prompter.boxes.isEmpty());

        e.box(1)->setText(QStringLiteral("Lucas"));
        // The scripted prompter answers the next question with No.
        e.prompter.answers = {false};
        e.child<QPushButton>(QStringLiteral("Command2"))->click();
        QCOMPARE(e.prompter.boxes.size(), 1);
        const Box asked = e.prompter.boxes.first();
        QVERIFY(asked.question);
        QVERIFY(asked.defaultNo);
        QVERIFY(asked.text.contains(QStringLiteral("does not look like an EarthBound ROM image")));
        QVERIFY(asked.text.contains(file));
        QCOMPARE(FileBytes(file), original);
        QCOMPARE(e.box(1)->text(), QStringLiteral("Lucas"));

        // Yes writes; the same file is not asked about again.
        e.prompter.answers = {true};
        // After a Yes, Apply writes and Save asks nothing more for the same file; two recorded
        // boxes means one question for each Apply, and none was left without a scripted answer.
        e.child<QPushButton>(QStringLiteral("Command2"))->click();
        QCOMPARE(FieldBytes(file, false, 1), QByteArray::fromHex("7ca59391a300"));
        e.box(2)->setText(QStringLiteral("Paula"));
        e.child<QAction>(QStringLiteral("Savor"))->trigger();
        QCOMPARE(FieldBytes(file, false, 2), QByteArray::fromHex("8091a59c9100"));
        QCOMPARE(e.prompter.boxes.size(), 2);
        QVERIFY(!e.prompter.unansweredQuestion);
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(EditorWindowTest)
#include "editor_window_tests.moc"
