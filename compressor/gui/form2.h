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

// The About window: poem, logo, description and one button that closes it.
// It deletes itself when closed, and its logo counter goes with it.
class Form2 : public QWidget {
    Q_OBJECT

public:
    explicit Form2(Messages& messages);

    // Handlers.
    void Command1_Click();
    void Image1_DblClick();

    // Double-clicks on the logo during this opening of the window.
    qint16 LogoClicks = 0;

    QLabel* Label1 = nullptr;
    ImageBox* Image1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Command1 = nullptr;
    QWidget* Line1 = nullptr;
    QWidget* Line2 = nullptr;

    // The poem's verse lines, and the one paragraph that the label shows:
    // the verses joined by runs of spaces that make each verse wrap onto
    // its own line at the label's width.
    static QStringList poemVerses();
    static QString poemText();
    static QString descriptionText();
    // Times New Roman, or its metric twin where it is not installed.
    static QString poemFontFamily();

signals:
    // The logo's secret is found: the main window shows Bob from now on.
    void bobRevealRequested();

private:
    void createWidgets();
    void connectWidgets();

    Messages& messages_;
};

} // namespace zumbrel::gui
