#pragma once

#include <QLabel>
#include <QStringList>
#include <QWidget>

class QPushButton;

namespace zumbrel::gui {

class Messages;

// A picture box that reports double-clicks.
class ImageBox : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The About window (Form2): poem, logo, description and one button that closes it.
// It deletes itself when closed, and its logo counter goes with it.
class AboutWindow : public QWidget {
    Q_OBJECT

public:
    explicit AboutWindow(Messages& messages);

    // Handlers.
    void closeClicked();
    void logoDoubleClicked();

    // Double-clicks on the logo during this opening of the window.
    qint16 logoClicks = 0;

    // The controls, each with its documented name as its objectName().
    QLabel* poemLabel = nullptr;        // Label1
    ImageBox* logo = nullptr;           // Image1
    QLabel* descriptionLabel = nullptr; // Label2
    QPushButton* closeButton = nullptr; // Command1
    QWidget* upperRule = nullptr;       // Line1
    QWidget* lowerRule = nullptr;       // Line2

    // The poem's verse lines, and the one paragraph that the label shows:
    // the verses joined by runs of spaces that make each verse wrap onto
    // its own line at the label's width.
    static QStringList poemVerses();
    static QString poemText();
    static QString descriptionText();
    // Times New Roman, or its metric twin where it is not installed.
    static QString poemFontFamily();

signals:
    // The logo's secret is found: the main window shows its scratch box from
    // now on.
    void scratchBoxRevealRequested();

private:
    void createWidgets();
    void connectWidgets();

    Messages& messages_;
};

} // namespace zumbrel::gui
