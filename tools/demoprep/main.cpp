// demoprep --group NAME CONNECTION...
//
// Prepares the program folder named by TALVEX_HOME for a demonstration: creates the
// settings database when it is missing and stores one group whose connections point at
// the given devices. Each CONNECTION is "name|model|device"; the connections get keys of
// their own, default settings with that device, and the model's picture.

#include "app/connectionsettings.h"
#include "app/groups.h"
#include "app/settingsdb.h"
#include "connections/mainwindow/modelicons.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

namespace {

using namespace talvex;

class RowList : public app::GroupList {
public:
    void clearItems() override { rows.clear(); }
    void addItem(const app::GroupRow& row) override { rows.append(row); }
    QList<app::GroupRow> items() const override { return rows; }
    QList<app::GroupRow> rows;
};

int usage() {
    std::fputs("usage: demoprep --group NAME \"name|model|device\"...\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() < 3 || arguments[0] != QLatin1String("--group"))
        return usage();
    const QString group = arguments[1];

    try {
        if (!app::settingsDatabaseExists())
            app::CreateSettingsDatabase();
        app::OpenSettingsDatabase();
        if (!app::settingsDb().isOpen()) {
            std::fprintf(stderr, "demoprep: cannot open %s\n", qPrintable(app::settingsDatabasePath()));
            return 1;
        }
        RowList list;
        // Keys one second apart from a fixed moment, so a second run finds the same rows.
        const QDateTime first(QDate(2026, 1, 1), QTime(8, 0, 0));
        for (int i = 2; i < arguments.size(); ++i) {
            const QStringList parts = arguments[i].split(QLatin1Char('|'));
            if (parts.size() != 3)
                return usage();
            app::ConnectionSettings settings = app::defaultConnectionSettings(first);
            settings.Key = app::connectionKeyAt(first.addSecs(i - 2));
            settings.ModemName = parts[2];
            app::SaveConnectionSettings(settings);
            app::GroupRow row;
            row.text = parts[0];
            row.key = settings.Key;
            row.subItem1 = parts[1];
            row.subItem2 = QStringLiteral("Inactive");
            row.icon = row.smallIcon = connections::iconIndexForModel(parts[1], 1);
            list.rows.append(row);
        }
        app::SaveGroup(list, group);
        app::settingsDb().Close();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "demoprep: %s\n", error.what());
        return 1;
    }
    return 0;
}
