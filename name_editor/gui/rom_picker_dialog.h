#pragma once

#include <QDialog>
#include <QListWidget>
#include <QTreeWidget>

class QComboBox;
class QPushButton;

namespace kestrow::gui {

class Prompter;

// The folder list: the chain of folders from the root down to the open
// folder, then the open folder's subfolders. A click only highlights a
// folder and a double-click opens it. Enter is left to the window, which
// clicks its default button, as it does from the other lists.
class FolderList : public QTreeWidget {
public:
    explicit FolderList(QWidget* parent = nullptr);
};

// The file list. It starts with no file selected and stays so when it
// takes the focus, until the user picks a file.
class FileList : public QListWidget {
public:
    explicit FileList(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
};

// The Open ROM picker: drive, folder and file lists and "Open". It has no
// way to cancel; confirming composes ASCIIControl::RomPath from the open
// folder and the selected file name and closes the window.
class Form2 : public QDialog {
    Q_OBJECT

public:
    explicit Form2(Prompter& prompter, QWidget* parent = nullptr);

    // The folder list's path: never ends with "/" except the root "/".
    QString path() const { return path_; }
    // Opens a folder in the folder list (and so in the file list). When the
    // folder cannot be listed, says so and keeps the folder that was open.
    bool setPath(const QString& folder);
    // The selected file name, empty while no file is selected.
    QString fileName() const;
    // The folder, one "/" and the file name, joined with no test at all.
    static QString Compose(const QString& folder, const QString& name) {
        return folder + QLatin1Char('/') + name;
    }

    void Drive1_Change();
    void Dir1_Change();
    void Command1_Click();
    void File1_DblClick();

    // There is no cancel: QDialog turns Esc and the window manager's close
    // into reject(), which does nothing here.
    void reject() override {}

private:
    void createWidgets();
    void connectWidgets();
    void fillDrives();

    Prompter& prompter_;
    QString path_;
    QStringList files_;

    QComboBox* Drive1{};
    FolderList* Dir1{};
    FileList* File1{};
    QPushButton* Command1{};
};

} // namespace kestrow::gui
