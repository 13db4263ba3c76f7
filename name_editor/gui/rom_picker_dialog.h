#pragma once

#include <QDialog>
#include <QListWidget>
#include <QTreeWidget>

#include <optional>
#include <string>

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

// The Open ROM picker (Form2): drive, folder and file lists and "Open". It
// has no way to cancel; confirming composes the chosen path from the open
// folder and the selected file name and closes the window.
class RomPickerDialog : public QDialog {
    Q_OBJECT

public:
    explicit RomPickerDialog(Prompter& prompter, QWidget* parent = nullptr);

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

    // The path that "Open" composed, in the file system's encoding; nothing
    // until the user confirms a file.
    const std::optional<std::string>& chosenPath() const { return chosenPath_; }

    void driveChanged();      // Drive1
    void folderChanged();     // Dir1
    void openClicked();       // Command1
    void fileDoubleClicked(); // File1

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
    std::optional<std::string> chosenPath_;

    // The controls, each with its documented name as its objectName().
    QComboBox* driveList{};    // Drive1
    FolderList* folderList{};  // Dir1
    FileList* fileList{};      // File1
    QPushButton* openButton{}; // Command1
};

} // namespace kestrow::gui
