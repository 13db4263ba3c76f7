#pragma once

#include "adapters.h"
#include "messages.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace zumbrel::gui {

class AboutWindow;

// The main window (Form1): the script box, Compress / About / Exit, the progress
// bar, and the hidden scratch box and sound player that a compression uses.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // The window's services come from main(), which owns them: the message
    // boxes and the sound player. `endProgram` ends the whole program; when
    // left empty, every window goes and the event loop ends.
    MainWindow(Messages& messages, zumbrel::MediaPlayer& player,
               std::function<void()> endProgram = {});
    ~MainWindow() override;

    // Handlers.
    void compressClicked();
    void aboutClicked();
    void exitClicked();
    void scratchBoxChanged();

    // Shows the scratch box from now on; brings the window back if it was
    // closed, so the program is never left running without a visible window.
    void revealScratchBox();

    AboutWindow* aboutWindow() const;

    // The controls, each with its documented name as its objectName().
    QLabel* textLabel = nullptr;           // Label1
    QPlainTextEdit* scriptBox = nullptr;   // Fred
    QPushButton* compressButton = nullptr; // Command1
    QPushButton* aboutButton = nullptr;    // Command2
    QPushButton* exitButton = nullptr;     // Command3
    QLineEdit* scratchBox = nullptr;       // Bob
    QProgressBar* progressBar = nullptr;   // ProgressBar1
    QWidget* playerPlace = nullptr;        // MediaPlayer1: the hidden player's place

signals:
    // Every value that a compression writes into the progress bar.
    void progressValueSet(float value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createWidgets();
    void connectWidgets();
    void endProgram();

    Messages& messages_;
    zumbrel::MediaPlayer& player_;
    std::function<void()> endProgram_;

    std::unique_ptr<PlainTextField> scriptField_;
    std::unique_ptr<LineField> scratchField_;
    std::unique_ptr<BarField> progressField_;

    QPointer<AboutWindow> about_;
};

} // namespace zumbrel::gui
