#pragma once

#include "app/prcreader.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;

namespace talvex::app {

// One showing of the chooser: failed before it could be shown (`error`), or shown and
// hidden again, with OK (`chosen`: `ChosenPrcFile` holds the name taken) or otherwise.
struct PrcChooserResult {
    bool ok = true;
    QString error;
    bool chosen = false;
    explicit operator bool() const { return ok; }
};

// The dialog "Choose PRC file" with which the 6650 window lets the operator pick any 6650 PRC
// file. One for the whole run: OK and Cancel only hide it, so its list and selection carry
// over to its next showing; closing it with its close box unloads it.
class PrcFileChooser final : public QDialog {
    Q_OBJECT
public:
    QLabel* Label1;
    QComboBox* PRCCombo;
    QPushButton* OKButton;
    QPushButton* Cancel;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    PrcFileChooser();
    bool m_unload = false;
    friend PrcChooserResult ShowPrcFileChooser(QWidget* owner);
};

// Shows the chooser modally and returns once it is hidden. When it is not loaded (its first
// showing, or after its close box) it is loaded first: `ChosenPrcFile` is emptied and the
// list filled with the program folder's files named "VQ6650" + two characters + "." + three
// characters, the first one selected; with no such file it is not shown and this fails.
// Only OK sets `chosen`: Cancel and the close box leave the caller nothing to build from.
PrcChooserResult ShowPrcFileChooser(QWidget* owner = nullptr);

// The loaded chooser, or nullptr.
PrcFileChooser* loadedPrcFileChooser();

// `ChosenPrcFile` in the program folder, or an empty text while nothing is chosen (so that
// no reader is ever handed the program folder itself).
QString ChosenPrcPath();

} // namespace talvex::app
