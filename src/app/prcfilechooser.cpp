#include "app/prcfilechooser.h"

#include "app/models/modelprofile.h"
#include "app/prcfile.h"
#include "platform/programfolder.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

namespace talvex::app {

namespace {

QPointer<PrcFileChooser> g_chooser;

// The dialog's layout is given in twips; 15 twips make a pixel at 96 dots per inch.
QRect twips(int left, int top, int width, int height) {
    return {left / 15, top / 15, width / 15, height / 15};
}

void unloadChooser() {
    delete g_chooser.data();
}

} // namespace

PrcFileChooser::PrcFileChooser() {
    setWindowTitle(QStringLiteral("Choose PRC file"));
    setFixedSize(twips(0, 0, 4680, 3195).size());
    Label1 = new QLabel(QStringLiteral("PRC Filename"), this);
    Label1->setGeometry(twips(225, 75, 1515, 240));
    PRCCombo = new QComboBox(this);
    PRCCombo->setEditable(false);
    PRCCombo->setGeometry(twips(225, 375, 2040, 315));
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(twips(2475, 2325, 840, 540));
    OKButton->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setGeometry(twips(3600, 2325, 840, 540));
    connect(OKButton, &QPushButton::clicked, this, [this] {
        ChosenPrcFile = PRCCombo->currentText();
        accept();
    });
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void PrcFileChooser::closeEvent(QCloseEvent* event) {
    m_unload = true;
    QDialog::closeEvent(event);
}

PrcResult ShowPrcFileChooser(QWidget* owner) {
    if (!g_chooser) {
        ChosenPrcFile.clear();
        // Either variant of the 6650: its two prefixes differ only in their last letter.
        const PrcModel& prc = modelProfile(ModelId::Model6650).prc;
        const QStringList names =
            findPrcFiles(prcNamePattern(prc.prefix.chopped(1).toString() + u'?', prc.anyLengthBeforePoint));
        if (names.isEmpty())
            return PrcResult::failure(QStringLiteral("No 6650 PRC file in the program folder"));
        static const bool registered = [] {
            qAddPostRoutine(unloadChooser); // widgets must go before the application object
            return true;
        }();
        Q_UNUSED(registered);
        g_chooser = new PrcFileChooser();
        g_chooser->PRCCombo->addItems(names);
        g_chooser->PRCCombo->setCurrentIndex(0);
    }
    if (owner && owner->window()->windowHandle()) {
        g_chooser->winId();
        g_chooser->windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    g_chooser->exec();
    if (g_chooser && g_chooser->m_unload)
        unloadChooser();
    return {};
}

PrcFileChooser* fPrcFileChooser() {
    return g_chooser.data();
}

QString ChosenPrcPath() {
    return ChosenPrcFile.isEmpty() ? QString() : platform::programFile(ChosenPrcFile);
}

} // namespace talvex::app
