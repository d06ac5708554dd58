/*
 * Reads the stored screen font from the first row of the settings database's Font cursor and
 * presets the platform font dialog with it. The dialog's choice, or the preset when cancelled,
 * then goes to storeScreenFont. storeScreenFont writes the Font row and the AKSettings rows inside
 * one transaction. app::retryWhileLocked repeats that whole write while another program's lock
 * blocks it and the operator asks to retry.
 */
#include "connections/mainwindow/screenfont.h"

#include "app/settingsdb.h"
#include "platform/dialogs.h"

#include <QFont>
#include <QWidget>

namespace talvex::connections {

namespace {

// The Font row always gets strikethrough and underline off, while the AKSettings rows take the
// chosen font's own strikethrough and underline.
void storeScreenFont(app::SettingsDatabase& db, const QFont& chosen, const QString& name, float size) {
    platform::Recordset& fontRow = db.FontCursor();
    // The font row and every connection's font change together or not at all.
    platform::Transaction transaction(db.database());
    // Only the first Font row is written; Edit must come before the setValue calls, and Update
    // stores them.
    fontRow.MoveFirst();
    fontRow.Edit();
    fontRow.setValue(QStringLiteral("FontBold"), chosen.bold());
    fontRow.setValue(QStringLiteral("FontName"), name);
    fontRow.setValue(QStringLiteral("FontItalic"), chosen.italic());
    fontRow.setValue(QStringLiteral("FontSize"), size);
    fontRow.setValue(QStringLiteral("FontStrikeThru"), false);
    fontRow.setValue(QStringLiteral("FontUnderline"), false);
    fontRow.Update();

    platform::Database& settings = db.database();
    // These UPDATEs have no WHERE clause, so each one sets its column in every AKSettings row.
    settings.Execute(QStringLiteral(R"(UPDATE "AKSettings" SET "FontName" = ?)"), {name});
    settings.Execute(QStringLiteral(R"(UPDATE "AKSettings" SET "FontBold" = ?)"), {chosen.bold()});
    settings.Execute(QStringLiteral(R"(UPDATE "AKSettings" SET "FontItalic" = ?)"), {chosen.italic()});
    settings.Execute(QStringLiteral(R"(UPDATE "AKSettings" SET "FontSize" = ?)"), {size});
    settings.Execute(QStringLiteral(R"(UPDATE "AKSettings" SET "FontStrikeThru" = ?)"), {chosen.strikeOut()});
    settings.Execute(QStringLiteral(R"(UPDATE "AKSettings" SET "FontUnderline" = ?)"), {chosen.underline()});
    transaction.commit();
}

} // namespace

void runScreenFontCommand(QWidget* parent) {
    app::SettingsDatabase& db = app::settingsDb();
    platform::Recordset& fontRow = db.FontCursor();

    fontRow.MoveFirst();
    QFont preset(fontRow.value(QStringLiteral("FontName")).toString());
    preset.setBold(fontRow.value(QStringLiteral("FontBold")).toBool());
    preset.setItalic(fontRow.value(QStringLiteral("FontItalic")).toBool());
    // A stored size of 0, negative or not a number (toFloat then gives 0) leaves QFont's default
    // point size in the preset.
    const float presetSize = fontRow.value(QStringLiteral("FontSize")).toFloat();
    if (presetSize > 0)
        preset.setPointSizeF(presetSize);
    preset.setStrikeOut(fontRow.value(QStringLiteral("FontStrikeThru")).toBool());
    preset.setUnderline(fontRow.value(QStringLiteral("FontUnderline")).toBool());

    // A cancelled dialog keeps the values it was given.
    const QFont chosen = platform::DialogSeam::get().chooseFont(parent, preset).value_or(preset);
    const QString name = chosen.family();
    // pointSizeF() is -1 for a pixel-sized font; the stored size is written instead, so a stored
    // 10 stays 10.
    const float size = chosen.pointSizeF() > 0 ? static_cast<float>(chosen.pointSizeF()) : presetSize;

    // The font chosen waits for another program's lock while the operator lets it.
    app::retryWhileLocked([&] { storeScreenFont(db, chosen, name, size); },
                          app::notSavedWhileLocked(QStringLiteral("The screen font"),
                                                   QStringLiteral("to keep the font as it was")),
                          parent, parent ? parent->windowTitle() : QString());
}

} // namespace talvex::connections
