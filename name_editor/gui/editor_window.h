#pragma once

#include <QMainWindow>

#include <array>
#include <string>
#include <vector>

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

// The name editor's window (Form1): 49 six-character boxes for the "Don't
// Care" names, Load ROM, Save ROM / Apply Changes and Exit. The first Favorite
// Thing box (Text43) also answers a few hidden keywords.
//
// Sizes are designed in twips (15 twips a pixel). The designed client area,
// 509 x 246 pixels, is the area under the menu bar: the menu bar is added
// above it and the window's fixed height is the client height plus the menu
// bar's height.
class EditorWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kNameBoxCount = 49;
    static constexpr int kGroupLabelCount = 7;

    // The prompter shows every message, the picker lets the user choose the
    // file for Load ROM, and `end` ends the program (Exit, the close box, a
    // keyword). All three must outlive the window.
    EditorWindow(Prompter& prompter, RomPicker& picker, ProgramEnd& end, QWidget* parent = nullptr);

    // Name box k (Text1 to Text49), k = 1 to 49.
    QLineEdit* nameBox(int k) const { return nameBoxes_.at(k - 1); }
    // The first Favorite Thing box (Text43), which answers the keywords.
    QLineEdit* favoriteThingBox() const { return nameBox(43); }

    // The ROM file that Load ROM read last and that Apply Changes and Save
    // ROM write: empty until a file chosen in the picker has been read; a
    // load that fails leaves it as it was, and nothing clears it.
    const std::string& romPath() const { return romPath_; }

    // Loads the names from `path` as if the picker had just confirmed it.
    void loadRom(const std::string& path);

    void loadRomClicked();    // Romy
    void saveRomClicked();    // Savor
    void exitActionClicked(); // Exito
    void exitClicked();       // Command1
    void applyClicked();      // Command2
    void favoriteThingChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createWidgets();
    void connectWidgets();
    void loadNames(const std::string& path);
    void writeNames();
    void showStatus(const std::vector<std::string>& warnings);
    void endProgram();
    void hiddenBazz();

    Prompter& prompter_;
    RomPicker& picker_;
    ProgramEnd& end_;
    bool ended_ = false;
    std::string romPath_;
    // The file without the game's title that the user agreed to write to.
    std::string untitledAllowed_;

    // The controls, each with its documented name as its objectName().
    QWidget* client_{};
    QGroupBox* dontCareFrame{};                           // Frame1
    std::array<QLabel*, kGroupLabelCount> groupLabels_{}; // Label1 to Label7
    std::array<QLineEdit*, kNameBoxCount> nameBoxes_{};   // Text1 to Text49
    QPushButton* exitButton{};                            // Command1
    QPushButton* applyButton{};                           // Command2
    QMenu* fileMenu{};                                    // fFile
    QAction* loadRomAction{};                             // Romy
    QAction* saveRomAction{};                             // Savor
    QAction* exitAction{};                                // Exito
    // What the last write did to names the game cannot hold as typed, in
    // kestrow-cli's words; emptied by a load.
    QLabel* statusLine_{}; // statusLine, in the status bar
};

} // namespace kestrow::gui
