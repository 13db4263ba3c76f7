#include "rom_picker_dialog.h"

#include "design.h"
#include "prompter.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kestrow::gui {

namespace {

// The file list's pattern "*.smc; *.sfc; *.fic", matched without regard to case.
bool IsRomName(const QString& name) {
    return name.endsWith(QLatin1String(".smc"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".sfc"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".fic"), Qt::CaseInsensitive);
}

bool NameLess(const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

struct Listing {
    QStringList folders;
    QStringList files;
};

// Lists one folder: its subfolders and its ROM files, hidden (dot) entries
// left out. Gives the system's text for a folder that cannot be listed.
bool ListFolder(const QString& folder, Listing& listing, QString& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(fs::path(QFile::encodeName(folder).toStdString()), ec);
    Listing result;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const QString name = QFile::decodeName(it->path().filename().c_str());
        if (name.startsWith(QLatin1Char('.')))
            continue;
        std::error_code kindError;
        if (it->is_directory(kindError))
            result.folders << name;
        else if (IsRomName(name))
            result.files << name;
    }
    if (ec) {
        error = QString::fromStdString(ec.message());
        return false;
    }
    std::sort(result.folders.begin(), result.folders.end(), NameLess);
    std::sort(result.files.begin(), result.files.end(), NameLess);
    listing = std::move(result);
    return true;
}

QString ChildPath(const QString& folder, const QString& name) {
    return folder == QLatin1String("/") ? QLatin1Char('/') + name
                                        : folder + QLatin1Char('/') + name;
}

// Where the picker's controls sit, in twips, with their documented names.
struct PickerLayout {
    Twips window;     // Form2 (its first size; the border resizes it)
    Twips folderList; // Dir1
    Twips driveList;  // Drive1
    Twips fileList;   // File1
    Twips openButton; // Command1
};

constexpr PickerLayout kLayout{
    .window = {0, 0, 4050, 2910},
    .folderList = {120, 120, 1935, 1890},
    .driveList = {120, 2040, 1935, 315},
    .fileList = {2160, 120, 1815, 2235},
    .openButton = {1560, 2400, 1035, 435},
};

} // namespace

FolderList::FolderList(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(10);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

FileList::FileList(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void FileList::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    // The view makes its first row current on focus; with nothing selected
    // that would make the first arrow key skip it.
    if (!selectionModel()->hasSelection())
        selectionModel()->clearCurrentIndex();
}

RomPickerDialog::RomPickerDialog(Prompter& prompter, QWidget* parent)
    : QDialog(parent), prompter_(prompter) {
    createWidgets();
    connectWidgets();
    fillDrives();
    // Every opening starts at the process's current folder.
    setPath(QDir::currentPath());
}

void RomPickerDialog::createWidgets() {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Open ROM"));
    // The title bar shows the caption alone: no close, minimize or maximize.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFont(DesignFont());
    resize(FromTwips(kLayout.window).size());

    folderList = new FolderList(this);
    folderList->setObjectName(QStringLiteral("Dir1"));
    folderList->setGeometry(FromTwips(kLayout.folderList));

    driveList = new QComboBox(this);
    driveList->setObjectName(QStringLiteral("Drive1"));
    driveList->setGeometry(FromTwips(kLayout.driveList));

    fileList = new FileList(this);
    fileList->setObjectName(QStringLiteral("File1"));
    fileList->setGeometry(FromTwips(kLayout.fileList));

    openButton = new QPushButton(QStringLiteral("Open"), this);
    openButton->setObjectName(QStringLiteral("Command1"));
    openButton->setGeometry(FromTwips(kLayout.openButton));
    openButton->setDefault(true);

    setTabOrder(driveList, folderList);
    setTabOrder(folderList, fileList);
    setTabOrder(fileList, openButton);
    driveList->setFocus();
}

void RomPickerDialog::connectWidgets() {
    connect(driveList, &QComboBox::currentIndexChanged, this, &RomPickerDialog::driveChanged);
    connect(folderList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { setPath(item->data(0, Qt::UserRole).toString()); });
    connect(fileList, &QListWidget::itemDoubleClicked, this, &RomPickerDialog::fileDoubleClicked);
    connect(openButton, &QPushButton::clicked, this, &RomPickerDialog::openClicked);
}

// The drive list: the mounted file systems, the root first.
void RomPickerDialog::fillDrives() {
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots << volume.rootPath();
    }
    const QString current = QStorageInfo(QDir::currentPath()).rootPath();
    if (!current.isEmpty() && !roots.contains(current))
        roots << current;
    roots.removeAll(QStringLiteral("/"));
    std::sort(roots.begin(), roots.end());
    roots.prepend(QStringLiteral("/"));

    // Filling the list is not the user picking a drive.
    const QSignalBlocker quiet(driveList);
    driveList->clear();
    driveList->addItems(roots);
    driveList->setCurrentIndex(std::max<qsizetype>(0, roots.indexOf(current)));
}

bool RomPickerDialog::setPath(const QString& folder) {
    QString clean = QDir::cleanPath(folder);
    if (clean.isEmpty())
        clean = QStringLiteral("/");
    Listing listing;
    QString error;
    if (!ListFolder(clean, listing, error)) {
        prompter_.inform(this, kProgramTitle,
                         QStringLiteral("The folder could not be opened:\n\n%1\n\n%2")
                             .arg(QDir::toNativeSeparators(clean), error),
                         MessageIcon::Critical);
        // The picker stays where it was; only the very first folder is
        // taken even when it cannot be listed, so that there is one.
        if (!path_.isEmpty())
            return false;
    }
    path_ = clean;
    files_ = listing.files;

    // The chain from the root down to the open folder, then its subfolders.
    folderList->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    auto* item = new QTreeWidgetItem(folderList, QStringList(QStringLiteral("/")));
    item->setData(0, Qt::UserRole, QStringLiteral("/"));
    item->setIcon(0, open);
    QString chainPath = QStringLiteral("/");
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        chainPath = ChildPath(chainPath, part);
        item = new QTreeWidgetItem(item, QStringList(part));
        item->setData(0, Qt::UserRole, chainPath);
        item->setIcon(0, open);
    }
    QTreeWidgetItem* openFolder = item;
    for (const QString& name : listing.folders) {
        auto* child = new QTreeWidgetItem(openFolder, QStringList(name));
        child->setData(0, Qt::UserRole, ChildPath(clean, name));
        child->setIcon(0, closed);
    }
    folderList->expandAll();
    folderList->setCurrentItem(openFolder);
    folderList->scrollToItem(openFolder);

    folderChanged();
    return true;
}

QString RomPickerDialog::fileName() const {
    const QList<QListWidgetItem*> selected = fileList->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void RomPickerDialog::driveChanged() {
    setPath(driveList->currentText());
}

void RomPickerDialog::folderChanged() {
    fileList->clear();
    fileList->addItems(files_);
}

void RomPickerDialog::openClicked() {
    chosenPath_ = QFile::encodeName(Compose(path_, fileName())).toStdString();
    accept();
}

void RomPickerDialog::fileDoubleClicked() {
    openClicked();
}

} // namespace kestrow::gui
