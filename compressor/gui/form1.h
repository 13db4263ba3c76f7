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

class Form2;

// The main window: the script box, Compress / About / Exit, the progress
// bar, and the hidden scratch box and sound player that a compression uses.
class Form1 : public QWidget {
    Q_OBJECT

public:
    // The window's services come from main(), which owns them: the message
    // boxes and the sound player. `endProgram` ends the whole program; when
    // left empty, every window goes and the event loop ends.
    Form1(Messages& messages, zumbrel::MediaPlayer& player, std::function<void()> endProgram = {});
    ~Form1() override;

    // Handlers.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Bob_Change();

    // Shows Bob from now on; brings the window back if it was closed, so the
    // program is never left running without a visible window.
    void RevealBob();

    Form2* aboutWindow() const;

    QLabel* Label1 = nullptr;
    QPlainTextEdit* Fred = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    QLineEdit* Bob = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QWidget* MediaPlayer1 = nullptr; // holds the place of the hidden player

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

    std::unique_ptr<PlainTextField> fredField_;
    std::unique_ptr<LineField> bobField_;
    std::unique_ptr<BarField> barField_;

    QPointer<Form2> about_;
};

} // namespace zumbrel::gui
