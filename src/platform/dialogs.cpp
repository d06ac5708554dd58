/*
 * Supplies the two implementations of the common-dialog interface: a Qt-backed one that
 * production() hands out and a scripted one for tests that answers from queues. The Qt version
 * maps each dialog's cancel result to the interface's rule of an empty name or an empty optional.
 * The scripted version counts every dialog shown and records where each file or folder dialog
 * started before it answers. The seam's override pointer is defined here and starts as null.
 */
#include "platform/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>

namespace talvex::platform {

namespace {

// The QFileDialog functions already return an empty string on cancel, so those results pass
// through unchanged.
class QtDialogs : public CommonDialogs {
public:
    QString openFileName(QWidget* parent, const QString& title, const QString& folder,
                         const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, title, folder, filter);
    }
    QString saveFileName(QWidget* parent, const QString& title, const QString& fileOrFolder,
                         const QString& filter) override {
        return QFileDialog::getSaveFileName(parent, title, fileOrFolder, filter);
    }
    QString existingFolder(QWidget* parent, const QString& title, const QString& folder) override {
        return QFileDialog::getExistingDirectory(parent, title, folder);
    }
    std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) override {
        bool ok = false;
        // `ok` is false on cancel, and only then is the returned font discarded.
        QFont font = QFontDialog::getFont(&ok, initial, parent);
        return ok ? std::optional<QFont>(font) : std::nullopt;
    }
    std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) override {
        // QColorDialog signals cancel with an invalid colour, which becomes an empty optional.
        QColor color = QColorDialog::getColor(initial, parent);
        return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
    }
};

template <typename T>
T takeOr(QList<T>& queue, T fallback) {
    return queue.isEmpty() ? fallback : queue.takeFirst();
}

} // namespace

template <> CommonDialogs* Seam<CommonDialogs>::override_ = nullptr;

CommonDialogs& CommonDialogs::production() {
    // A function-local static, so one Qt dialog object is built on the first call and shared
    // afterwards.
    static QtDialogs dialogs;
    return dialogs;
}

QString ScriptedDialogs::openFileName(QWidget*, const QString&, const QString& folder, const QString&) {
    ++shownCount;
    startedIn.append(folder);
    return takeOr(openAnswers, QString());
}

QString ScriptedDialogs::saveFileName(QWidget*, const QString&, const QString& fileOrFolder, const QString&) {
    ++shownCount;
    startedIn.append(fileOrFolder);
    return takeOr(saveAnswers, QString());
}

QString ScriptedDialogs::existingFolder(QWidget*, const QString&, const QString& folder) {
    ++shownCount;
    startedIn.append(folder);
    return takeOr(folderAnswers, QString());
}

std::optional<QFont> ScriptedDialogs::chooseFont(QWidget*, const QFont&) {
    ++shownCount;
    // Font and colour dialogs record nothing in startedIn; only shownCount grows.
    return takeOr(fontAnswers, std::optional<QFont>());
}

std::optional<QColor> ScriptedDialogs::chooseColor(QWidget*, const QColor&) {
    ++shownCount;
    return takeOr(colorAnswers, std::optional<QColor>());
}

} // namespace talvex::platform
