#include "form2.h"

#include "design.h"
#include "prompter.h"

#include <kestrow/ascii_control.h>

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

Form2::Form2(Prompter& prompter, QWidget* parent) : QDialog(parent), prompter_(prompter) {
    createWidgets();
    connectWidgets();
    fillDrives();
    // Every opening starts at the process's current folder.
    setPath(QDir::currentPath());
}

void Form2::createWidgets() {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Open ROM"));
    // The title bar shows the caption alone: no close, minimize or maximize.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFont(DesignFont());
    resize(FromTwips({0, 0, 4050, 2910}).size());

    Dir1 = new FolderList(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(FromTwips({120, 120, 1935, 1890}));

    Drive1 = new QComboBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(FromTwips({120, 2040, 1935, 315}));

    File1 = new FileList(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setGeometry(FromTwips({2160, 120, 1815, 2235}));

    Command1 = new QPushButton(QStringLiteral("Open"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(FromTwips({1560, 2400, 1035, 435}));
    Command1->setDefault(true);

    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, File1);
    setTabOrder(File1, Command1);
    Drive1->setFocus();
}

void Form2::connectWidgets() {
    connect(Drive1, &QComboBox::currentIndexChanged, this, &Form2::Drive1_Change);
    connect(Dir1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { setPath(item->data(0, Qt::UserRole).toString()); });
    connect(File1, &QListWidget::itemDoubleClicked, this, &Form2::File1_DblClick);
    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
}

// The drive list: the mounted file systems, the root first.
void Form2::fillDrives() {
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
    const QSignalBlocker quiet(Drive1);
    Drive1->clear();
    Drive1->addItems(roots);
    Drive1->setCurrentIndex(std::max<qsizetype>(0, roots.indexOf(current)));
}

bool Form2::setPath(const QString& folder) {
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
    Dir1->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    auto* item = new QTreeWidgetItem(Dir1, QStringList(QStringLiteral("/")));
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
    Dir1->expandAll();
    Dir1->setCurrentItem(openFolder);
    Dir1->scrollToItem(openFolder);

    Dir1_Change();
    return true;
}

QString Form2::fileName() const {
    const QList<QListWidgetItem*> selected = File1->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void Form2::Drive1_Change() {
    setPath(Drive1->currentText());
}

void Form2::Dir1_Change() {
    File1->clear();
    File1->addItems(files_);
}

void Form2::Command1_Click() {
    ASCIIControl::RomPath = QFile::encodeName(Compose(path_, fileName())).toStdString();
    accept();
}

void Form2::File1_DblClick() {
    Command1_Click();
}

} // namespace kestrow::gui
