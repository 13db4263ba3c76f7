#pragma once

#include <QMainWindow>

#include <array>

class QAction;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace kestrow::gui {

class ProgramEnd;
class Prompter;
class RomPicker;

// The name editor's window: 49 six-character boxes for the "Don't Care" names,
// Load ROM, Save ROM / Apply Changes and Exit. The first Favorite Thing box,
// Text43, also answers a few hidden keywords.
//
// Sizes are designed in twips (15 twips a pixel). The designed client area,
// 509 x 246 pixels, is the area under the menu bar: the menu bar is added
// above it and the window's fixed height is the client height plus the menu
// bar's height.
class Form1 : public QMainWindow {
    Q_OBJECT

public:
    // The prompter shows every message, the picker lets the user choose the
    // file for Load ROM, and `end` ends the program (Exit, the close box, a
    // keyword). All three must outlive the window.
    Form1(Prompter& prompter, RomPicker& picker, ProgramEnd& end, QWidget* parent = nullptr);

    // Box k, k = 1 to 49.
    QLineEdit* textBox(int k) const { return texts_.at(k - 1); }

    void Romy_Click();
    void Savor_Click();
    void Exito_Click();
    void Command1_Click();
    void Command2_Click();
    void Text43_Change();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createWidgets();
    void connectWidgets();
    void writeNames();
    void endProgram();
    void hiddenBazz();

    Prompter& prompter_;
    RomPicker& picker_;
    ProgramEnd& end_;
    bool ended_ = false;
    std::array<QLineEdit*, 49> texts_{};

    QWidget* client_{};
    QGroupBox* Frame1{};
    QLabel *Label1{}, *Label2{}, *Label3{}, *Label4{}, *Label5{}, *Label6{}, *Label7{};
    QLineEdit *Text1{}, *Text2{}, *Text3{}, *Text4{}, *Text5{}, *Text6{}, *Text7{};
    QLineEdit *Text8{}, *Text9{}, *Text10{}, *Text11{}, *Text12{}, *Text13{}, *Text14{};
    QLineEdit *Text15{}, *Text16{}, *Text17{}, *Text18{}, *Text19{}, *Text20{}, *Text21{};
    QLineEdit *Text22{}, *Text23{}, *Text24{}, *Text25{}, *Text26{}, *Text27{}, *Text28{};
    QLineEdit *Text29{}, *Text30{}, *Text31{}, *Text32{}, *Text33{}, *Text34{}, *Text35{};
    QLineEdit *Text36{}, *Text37{}, *Text38{}, *Text39{}, *Text40{}, *Text41{}, *Text42{};
    QLineEdit *Text43{}, *Text44{}, *Text45{}, *Text46{}, *Text47{}, *Text48{}, *Text49{};
    QPushButton* Command1{};
    QPushButton* Command2{};
    QMenu* fFile{};
    QAction* Romy{};
    QAction* Savor{};
    QAction* Exito{};
};

} // namespace kestrow::gui
