#pragma once

#include "platform/seam.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <optional>

class QWidget;

namespace talvex::platform {

// The common dialogs: open/save a file, choose a folder, a font or a colour.
// An empty name or an empty optional means the operator cancelled.
class CommonDialogs {
public:
    virtual ~CommonDialogs() = default;
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& folder,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& fileOrFolder,
                                 const QString& filter) = 0;
    virtual QString existingFolder(QWidget* parent, const QString& title, const QString& folder) = 0;
    virtual std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) = 0;
    virtual std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) = 0;
    static CommonDialogs& production();
};

using DialogSeam = Seam<CommonDialogs>;
template <> CommonDialogs* Seam<CommonDialogs>::override_;

// Test stand-in: answers each kind of dialog from its own queue (empty queue: cancel)
// and records the folder or file each dialog was opened with.
class ScriptedDialogs : public CommonDialogs {
public:
    QString openFileName(QWidget*, const QString& title, const QString& folder, const QString& filter) override;
    QString saveFileName(QWidget*, const QString& title, const QString& fileOrFolder, const QString& filter) override;
    QString existingFolder(QWidget*, const QString& title, const QString& folder) override;
    std::optional<QFont> chooseFont(QWidget*, const QFont& initial) override;
    std::optional<QColor> chooseColor(QWidget*, const QColor& initial) override;

    QList<QString> openAnswers, saveAnswers, folderAnswers;
    QList<std::optional<QFont>> fontAnswers;
    QList<std::optional<QColor>> colorAnswers;
    QList<QString> startedIn; // the folder or file each file/folder dialog was opened with
    int shownCount = 0;
};

} // namespace talvex::platform
