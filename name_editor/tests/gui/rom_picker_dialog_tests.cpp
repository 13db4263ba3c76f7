// The Open ROM picker: its lists, the keyboard, and how the chosen path is composed.
#include "rom_picker_dialog.h"
#include "scripted_prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace kestrow::gui;
using namespace kestrow::gui::testing;

namespace {

// Opening for writing creates an empty file, or truncates an existing one. Names alone are enough,
// since the picker lists files by name.
bool Touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// Returns the texts in display order, so comparisons also check the sorting.
QStringList Items(QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

// A double-click as the mouse makes it: a click, then the second press,
// which the view gets as a double-click.
void DoubleClick(QTreeWidget* tree, QTreeWidgetItem* item) {
    // Mouse events go to the viewport, so the point is the item's center in viewport coordinates.
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

// Each folder item keeps its full path in column 0 under Qt::UserRole. The iterator walks every
// item in the tree and returns nullptr when the path is not shown, which tests use to assert that
// a folder is absent.
QTreeWidgetItem* FolderItem(QTreeWidget* tree, const QString& path) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == path)
            return *it;
    }
    return nullptr;
}

// A folder with ROM files of every extension and case, other files, hidden
// entries and subfolders; the process's current folder is moved into it.
class PickerFixture {
public:
    QTemporaryDir dir;
    QString root;
    // This member is initialized before the constructor body changes the current folder, so the
    // destructor can restore the folder the process had before.
    QString oldCurrent = QDir::currentPath();

    PickerFixture() {
        // The canonical form resolves links in the temporary path, so it can be compared directly
        // with the folder the picker reports.
        root = QDir(dir.path()).canonicalPath();
        // The names cover the three ROM extensions in mixed case, a non-ROM file, a double
        // extension, a hidden ROM file, an extension with an extra letter, and an upper-case Z to
        // expose case-sensitive sorting.
        for (const char* name : {"b.smc", "A.SFC", "c.Fic", "notes.txt", "d.smc.bak", ".hidden.smc",
                                 "e.sfcx", "Z.smc"})
            Touch(root + "/" + name);
        QDir(root).mkpath(QStringLiteral("sub/inner"));
        QDir(root).mkpath(QStringLiteral(".secret"));
        // A folder whose name looks like a ROM must appear among the folders, never among the
        // files.
        QDir(root).mkpath(QStringLiteral("folder.smc"));
        Touch(root + "/sub/inside.sfc");
        // The picker opens at the process's current folder, so every picker in a test starts
        // inside the fixture.
        QDir::setCurrent(root);
    }
    ~PickerFixture() { QDir::setCurrent(oldCurrent); }
};

struct Picker {
    // The prompter is declared before the form, so it is built first and destroyed last, and the
    // form can hold it for its whole life.
    ScriptedPrompter prompter;
    RomPickerDialog form{prompter};
    // Children are found by object name; the result is nullptr if no child has that name.
    template <typename T> T* child(const char* name) { return form.findChild<T*>(name); }
    QComboBox* drives() { return child<QComboBox>("Drive1"); }
    QTreeWidget* folders() { return child<QTreeWidget>("Dir1"); }
    QListWidget* files() { return child<QListWidget>("File1"); }
    QPushButton* open() { return child<QPushButton>("Command1"); }
};

} // namespace

class RomPickerDialogTest : public QObject {
    Q_OBJECT

private slots:
    void layoutAndStart() {
        PickerFixture fixture;
        Picker p;
        p.form.show();
        QCOMPARE(p.form.windowTitle(), QStringLiteral("Open ROM"));
        QCOMPARE(p.form.size(), QSize(270, 194));
        QVERIFY(p.form.isModal());
        const Qt::WindowFlags flags = p.form.windowFlags();
        // The window has no close button, system menu, or minimize and maximize buttons.
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
        QVERIFY(!(flags & Qt::WindowSystemMenuHint));
        QVERIFY(!(flags & Qt::WindowMinMaxButtonsHint));
        // A maximum width above the starting width shows that the border can still resize the
        // window.
        QVERIFY(p.form.maximumSize().width() > 270); // the border resizes
        QCOMPARE(p.folders()->geometry(), QRect(8, 8, 129, 126));
        QCOMPARE(p.drives()->geometry(), QRect(8, 136, 129, 21));
        QCOMPARE(p.files()->geometry(), QRect(144, 8, 121, 149));
        QCOMPARE(p.open()->geometry(), QRect(104, 160, 69, 29));
        QCOMPARE(p.open()->text(), QStringLiteral("Open"));
        QVERIFY(p.open()->isDefault());
        // The controls keep their places when the window is resized.
        p.form.resize(400, 300);
        QCOMPARE(p.files()->geometry(), QRect(144, 8, 121, 149));

        QCOMPARE(p.form.path(), fixture.root);
        // Only names ending in smc, sfc or fic in any case are listed. The hidden file, d.smc.bak
        // and e.sfcx are left out, and sorting ignores case, giving A, b, c, Z.
        QCOMPARE(Items(p.files()), (QStringList{"A.SFC", "b.smc", "c.Fic", "Z.smc"}));
        QVERIFY(p.files()->selectedItems().isEmpty());
        QCOMPARE(p.form.fileName(), QString());
        QVERIFY(FolderItem(p.folders(), fixture.root + "/sub"));
        QVERIFY(FolderItem(p.folders(), fixture.root + "/folder.smc"));
        // Hidden folders are left out, while folder.smc is listed as a folder. The tree also holds
        // the chain up to "/".
        QVERIFY(!FolderItem(p.folders(), fixture.root + "/.secret"));
        QVERIFY(FolderItem(p.folders(), QStringLiteral("/")));
        QCOMPARE(p.folders()->currentItem()->data(0, Qt::UserRole).toString(), fixture.root);
        QCOMPARE(p.drives()->itemText(0), QStringLiteral("/"));
        QVERIFY(p.drives()->currentIndex() >= 0);
    }

    void keyboard() {
        PickerFixture fixture;
        Picker p;
        p.form.show();
        p.form.activateWindow();
        // The focus checks need the window to be really active, so the test waits for the window
        // manager.
        QVERIFY(QTest::qWaitForWindowActive(&p.form));
        // The drive list holds the first focus. Tab then cycles through drives, folders, files and
        // Open, and wraps back to drives.
        QCOMPARE(QApplication::focusWidget(), p.drives());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), p.folders());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), p.files());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), p.open());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), p.drives());

        // Esc and the window manager's close do nothing.
        QTest::keyClick(p.drives(), Qt::Key_Escape);
        p.form.close();
        QVERIFY(p.form.isVisible());
        // Neither Esc nor close() ends the dialog: it stays visible with result 0, so nothing was
        // accepted.
        QCOMPARE(p.form.result(), 0);

        // Down in the file list picks its first file; Enter confirms.
        p.files()->setFocus();
        QVERIFY(p.form.fileName().isEmpty());
        QTest::keyClick(p.files(), Qt::Key_Down);
        QCOMPARE(p.form.fileName(), QStringLiteral("A.SFC"));
        QTest::keyClick(p.files(), Qt::Key_Down);
        QCOMPARE(p.form.fileName(), QStringLiteral("b.smc"));
        // Return in the file list reaches the default Open button, which accepts the dialog.
        QTest::keyClick(p.files(), Qt::Key_Return);
        QVERIFY(!p.form.isVisible());
        QCOMPARE(p.form.result(), int(QDialog::Accepted));
        QCOMPARE(p.form.chosenPath().value_or("<none>"), (fixture.root + "/b.smc").toStdString());
        // Confirming a file leaves the process's current folder where it was.
        QCOMPARE(QDir::currentPath(), fixture.root);
    }

    void composedPath_data() {
        QTest::addColumn<QString>("folder"); // relative to the fixture, or absolute
        QTest::addColumn<QString>("file");   // empty: nothing selected
        QTest::addColumn<QString>("expected");
        QTest::newRow("file in an ordinary folder") << "sub"
                                                    << "inside.sfc"
                                                    << "sub/inside.sfc";
        QTest::newRow("nothing selected names the folder") << "sub"
                                                           << ""
                                                           << "sub/";
        // At the root, the folder "/" plus the separator gives "//".
        QTest::newRow("root with nothing selected") << "/"
                                                    << ""
                                                    << "//";
    }

    void composedPath() {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(QString, expected);
        PickerFixture fixture;
        Picker p;
        p.form.show();
        // A relative folder is joined to the fixture root, and an absolute one is used as it is.
        // setPath reports whether the folder opened.
        const QString open = folder.startsWith('/') ? folder : fixture.root + "/" + folder;
        QVERIFY(p.form.setPath(open));
        QCOMPARE(p.form.path(), open);
        if (!file.isEmpty()) {
            const QList<QListWidgetItem*> found = p.files()->findItems(file, Qt::MatchExactly);
            QCOMPARE(found.size(), 1);
            found.first()->setSelected(true);
        }
        QTest::mouseClick(p.open(), Qt::LeftButton);
        QVERIFY(!p.form.isVisible());
        // The expected path is made absolute the same way. For example, "sub/" becomes root +
        // "/sub/", so with nothing selected the result is the folder followed by a separator.
        const QString want = expected.startsWith('/') ? expected : fixture.root + "/" + expected;
        QCOMPARE(QString::fromStdString(p.form.chosenPath().value_or("<none>")), want);
    }

    // At the root the rule doubles the separator, which still names the file.
    void rootJoinStillReachesTheFile() {
        // Compose always puts one "/" between the folder and the name, so "/" and "game.smc" give
        // "//game.smc".
        QCOMPARE(RomPickerDialog::Compose("/", "game.smc"), QStringLiteral("//game.smc"));
        QCOMPARE(RomPickerDialog::Compose("/home/ness", "game.smc"),
                 QStringLiteral("/home/ness/game.smc"));
        QTemporaryDir dir;
        // Putting "/" in front of an absolute temporary path makes it start with "//".
        // QFile::exists must still find the file created just after.
        const QString doubled = "/" + dir.filePath("x.smc");
        QVERIFY(Touch(dir.filePath("x.smc")));
        QVERIFY(QFile::exists(doubled));
        QVERIFY(doubled.startsWith("//"));
    }

    void doubleClicks() {
        PickerFixture fixture;
        Picker p;
        p.form.show();
        // A single click only highlights a folder.
        QTreeWidgetItem* sub = FolderItem(p.folders(), fixture.root + "/sub");
        QVERIFY(sub);
        const QRect subRect = p.folders()->visualItemRect(sub);
        // A single click only moves the highlight: path() stays at the root.
        QTest::mouseClick(p.folders()->viewport(), Qt::LeftButton, {}, subRect.center());
        QCOMPARE(p.form.path(), fixture.root);
        // The second press, which the view receives as a double-click, opens sub. The file list
        // refills, and sub's own subfolder appears in the tree.
        QTest::mouseDClick(p.folders()->viewport(), Qt::LeftButton, {}, subRect.center());
        QCOMPARE(p.form.path(), fixture.root + "/sub");
        QCOMPARE(Items(p.files()), QStringList{"inside.sfc"});
        QVERIFY(FolderItem(p.folders(), fixture.root + "/sub/inner"));
        // A double-click on a folder of the chain above opens that one.
        DoubleClick(p.folders(), FolderItem(p.folders(), fixture.root));
        QCOMPARE(p.form.path(), fixture.root);

        // A double-click on a file confirms it at once.
        QListWidgetItem* file = p.files()->findItems("c.Fic", Qt::MatchExactly).first();
        const QRect fileRect = p.files()->visualItemRect(file);
        // A single click on a file selects it but leaves the dialog open.
        QTest::mouseClick(p.files()->viewport(), Qt::LeftButton, {}, fileRect.center());
        QVERIFY(p.form.isVisible());
        QTest::mouseDClick(p.files()->viewport(), Qt::LeftButton, {}, fileRect.center());
        QVERIFY(!p.form.isVisible());
        QCOMPARE(p.form.chosenPath().value_or("<none>"), (fixture.root + "/c.Fic").toStdString());
        QCOMPARE(QDir::currentPath(), fixture.root);
    }

    // Enter with the focus in the folder list clicks Open, as from the other
    // lists: it confirms the open folder and the selected file, whichever
    // folder is highlighted, and opens no folder.
    void enterInTheFolderListClicksOpen_data() {
        // Keys are stored as int and cast back to Qt::Key when pressed. An empty file name means
        // Open confirms only the folder.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("file"); // empty: nothing selected
        QTest::newRow("Return, a file selected") << int(Qt::Key_Return) << "c.Fic";
        QTest::newRow("keypad Enter, a file selected") << int(Qt::Key_Enter) << "Z.smc";
        QTest::newRow("Return, no file") << int(Qt::Key_Return) << "";
    }

    void enterInTheFolderListClicksOpen() {
        QFETCH(int, key);
        QFETCH(QString, file);
        PickerFixture fixture;
        Picker p;
        p.form.show();
        p.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.form));
        // The file is selected directly, without taking focus, so the folder list can receive the
        // focus next.
        if (!file.isEmpty())
            p.files()->findItems(file, Qt::MatchExactly).first()->setSelected(true);
        // Tab from the drive list lands in the folder list, following the order checked in
        // keyboard().
        QTest::keyClick(p.drives(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), p.folders());
        // Highlight the subfolder "sub" with the arrow keys.
        QTreeWidgetItem* sub = FolderItem(p.folders(), fixture.root + "/sub");
        // The test presses Down until sub is current. Each press must move the highlight, and the
        // QVERIFY ends the test before the loop could spin forever.
        while (p.folders()->currentItem() != sub) {
            QTreeWidgetItem* before = p.folders()->currentItem();
            QTest::keyClick(p.folders(), Qt::Key_Down);
            QVERIFY(p.folders()->currentItem() != before);
        }
        // The spy counts clicked signals from Open: Enter in the folder list must produce exactly
        // one click.
        QSignalSpy clicks(p.open(), &QPushButton::clicked);
        QTest::keyClick(p.folders(), Qt::Key(key));
        QCOMPARE(clicks.size(), 1);
        QVERIFY(!p.form.isVisible());
        QCOMPARE(p.form.result(), int(QDialog::Accepted));
        // With no file selected, the result is the open folder plus "/".
        QCOMPARE(QString::fromStdString(p.form.chosenPath().value_or("<none>")),
                 fixture.root + "/" + file);
        // The highlighted sub was not opened; the dialog stayed at the root.
        QCOMPARE(p.form.path(), fixture.root);
    }

    void driveListMovesTheFolderList() {
        PickerFixture fixture;
        Picker p;
        p.form.show();
        p.drives()->setCurrentIndex(0); // "/"
        // Setting the index a combo box already has emits no change, so if the picker did not
        // move, switching away and back forces the change.
        if (p.drives()->count() > 1 && p.form.path() == fixture.root) {
            // The fixture was on the root file system already: pick another.
            p.drives()->setCurrentIndex(1);
            p.drives()->setCurrentIndex(0);
        }
        QCOMPARE(p.form.path(), QStringLiteral("/"));
        // section('/', 1, 1) takes the first component of the root; for "/tmp/x" that gives "tmp".
        // So "/tmp" must now be listed under "/".
        QVERIFY(FolderItem(p.folders(), "/" + fixture.root.section('/', 1, 1)));
    }

    void folderThatCannotBeListed() {
        PickerFixture fixture;
        Picker p;
        p.form.show();
        // The item is fetched while sub still exists on disk. Removing sub afterwards makes
        // opening it fail.
        QTreeWidgetItem* sub = FolderItem(p.folders(), fixture.root + "/sub");
        QVERIFY(QDir(fixture.root + "/sub").removeRecursively());
        DoubleClick(p.folders(), sub);
        QCOMPARE(p.prompter.boxes.size(), 1);
        QCOMPARE(p.prompter.boxes[0].title, QStringLiteral("Kestrow"));
        QCOMPARE(p.prompter.boxes[0].icon, MessageIcon::Critical);
        QVERIFY(p.prompter.boxes[0].text.contains(fixture.root + "/sub"));
        // The error names the folder and carries the system's reason.
        QVERIFY(p.prompter.boxes[0].text.contains("No such file or directory"));
        // Still where it was and still usable.
        QCOMPARE(p.form.path(), fixture.root);
        QVERIFY(p.form.isVisible());
        // After the error, the picker still confirms a file from the folder that stays open.
        p.files()->findItems("Z.smc", Qt::MatchExactly).first()->setSelected(true);
        p.open()->click();
        QCOMPARE(p.form.chosenPath().value_or("<none>"), (fixture.root + "/Z.smc").toStdString());
    }

    void everyOpeningStartsAtTheCurrentFolder() {
        PickerFixture fixture;
        // The optional is declared outside the block, so the chosen path can be read after the
        // first picker is destroyed.
        std::optional<std::string> chosen;
        {
            Picker first;
            QVERIFY(first.form.setPath(fixture.root + "/sub"));
            // Open is clicked with sub open and no file selected, so the chosen path is sub
            // followed by "/".
            first.open()->click();
            chosen = first.form.chosenPath();
        }
        // Opening sub in one picker does not change the process's current folder.
        QCOMPARE(QDir::currentPath(), fixture.root);
        Picker second;
        // A new picker starts at the current folder, not where the last picker was.
        QCOMPARE(second.form.path(), fixture.root);
        QCOMPARE(chosen.value_or("<none>"), (fixture.root + "/sub/").toStdString());
    }
};

// QTEST_MAIN provides main(), creating the QApplication and running every private slot.
QTEST_MAIN(RomPickerDialogTest)
#include "rom_picker_dialog_tests.moc"
