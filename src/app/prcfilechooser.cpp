/*
 * Keeps a single "Choose PRC file" dialog alive between showings in g_chooser, a guarded pointer
 * that becomes null once the dialog is deleted. ShowPrcFileChooser builds and fills the dialog
 * only when none exists, then runs it modally. OK copies the combo text into ChosenPrcFile before
 * accepting, while closeEvent marks the dialog for unloading, so the next showing rebuilds it and
 * lists the folder again. A post-routine deletes any dialog still loaded when the application
 * shuts down.
 */
#include "app/prcfilechooser.h"

#include "app/models/modelprofile.h"
#include "app/prcfile.h"
#include "app/programstate.h"
#include "platform/programfolder.h"

#include <QBoxLayout>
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

void unloadChooser() {
    // When nothing is loaded this deletes a null pointer, which does nothing.
    delete g_chooser.data();
}

} // namespace

PrcFileChooser::PrcFileChooser() {
    setWindowTitle(QStringLiteral("Choose PRC file"));
    Label1 = new QLabel(QStringLiteral("PRC Filename"), this);
    PRCCombo = new QComboBox(this);
    PRCCombo->setEditable(false);
    // Wide enough for any name the chooser lists ("VQ6650" + two characters + "." + three).
    PRCCombo->setMinimumContentsLength(12);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setDefault(true);
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);

    // The name above its list at the top, the buttons at the bottom right.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(Cancel);
    auto* layout = new QVBoxLayout(this);
    // SetFixedSize holds the dialog at its layout's size hint, so the operator cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(Label1);
    layout->addWidget(PRCCombo, 0, Qt::AlignLeft);
    layout->addSpacing(3 * OKButton->sizeHint().height() / 2);
    layout->addLayout(buttons);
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

PrcChooserResult ShowPrcFileChooser(QWidget* owner) {
    if (!g_chooser) {
        // Emptied on every load, so a name taken from an earlier listing does not outlive the
        // dialog that offered it.
        ChosenPrcFile.clear();
        // Either variant of the 6650: its two prefixes differ only in their last letter.
        const PrcModel& prc = modelProfile(ModelId::Model6650).prc;
        const QStringList names =
            findPrcFiles(prcNamePattern(prc.prefix.chopped(1).toString() + u'?', prc.anyLengthBeforePoint));
        if (names.isEmpty())
            return {false, QStringLiteral("No 6650 PRC file in the program folder")};
        // The static initialiser runs once per run, so the post-routine is added only once however
        // often the dialog is reloaded.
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
        // winId() creates the native window, so windowHandle() is non-null before the transient
        // parent is set on it.
        g_chooser->winId();
        g_chooser->windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    PrcChooserResult result;
    // exec blocks until the dialog hides: OK accepts, while Cancel and the close box both end in
    // rejection.
    result.chosen = g_chooser->exec() == QDialog::Accepted;
    // Checked again because the guarded pointer reads null if the dialog was deleted while exec
    // ran; an unload request deletes the dialog only after exec has returned.
    if (g_chooser && g_chooser->m_unload)
        unloadChooser();
    return result;
}

PrcFileChooser* loadedPrcFileChooser() {
    return g_chooser.data();
}

QString ChosenPrcPath() {
    return ChosenPrcFile.isEmpty() ? QString() : platform::programFile(ChosenPrcFile);
}

} // namespace talvex::app
