// Every dialog and window of the program is shown headless, at the default font and at a
// larger one, and no caption, value or entry may be cut. Setting TALVEX_DIALOG_SHOTS to a
// folder also saves a picture of each, to look at.
#include "app/about.h"
#include "app/convert.h"
#include "app/downloadprogress.h"
#include "app/groups.h"
#include "app/modelchoicedialog.h"
#include "app/prcfilechooser.h"
#include "app/settingsdb.h"
#include "connections/connectionpropertiesdialog.h"
#include "connections/dialog_fit/textfit.h"
#include "connections/mainwindow/mainwindow.h"
#include "connections/scheduledialog.h"
#include "platform/line/dialingrulesdialog.h"
#include "platform/line/lineinfo.h"
#include "platform/line/modemconfig.h"
#include "platform/line/portdialog.h"
#include "platform/programfolder.h"
#include "platform/toolbar/toolbarhost.h"
#include "protocol/propertybag.h"
#include "windows/framework/windowfactory.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace talvex;

namespace {

// Shows a window as the operator sees it and lists what of its texts is cut.
QStringList shownCutTexts(QWidget* window, const QString& name) {
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window)) << name.toStdString();
    QApplication::processEvents();
    if (const QString folder = qEnvironmentVariable("TALVEX_DIALOG_SHOTS"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    return talvex::testing::cutTexts(window);
}

struct Case {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

const QString kModem = QStringLiteral("Office Modem on the Second Floor");

// A larger font when the parameter asks for one; the settings database (its first opening
// creates it), one modem and two dialing locations, as the dialogs read them.
class DialogFit : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override {
        platform::setDialingLocations({{QStringLiteral("Home"), QString(), true},
                                       {QStringLiteral("Office"), QStringLiteral("9,"), false}});
        platform::setModemEntries({{kModem, QStringLiteral("/dev/null"), QStringLiteral("ATZ")}});
        if (!app::settingsDb().isOpen()) {
            app::CreateSettingsDatabase();
            app::OpenSettingsDatabase();
        }
    }
    // The picture's name: the window's, and the font's scale when it is not the default.
    static QString shotName(const QString& window) {
        return GetParam() == 1.0 ? window : window + QStringLiteral("-x%1").arg(GetParam());
    }
    void expectFits(QWidget* window, const QString& name) {
        const QStringList cut = shownCutTexts(window, shotName(name));
        EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << ":\n  "
                                   << cut.join(QStringLiteral("\n  ")).toStdString();
    }

private:
    talvex::testing::ScaledApplicationFont m_font{GetParam()};
};

TEST_P(DialogFit, NoDialogCutsAText) {
    connections::MainWindow owner;
    const Case cases[] = {
        {"PortDialog",
         [] {
             return std::make_unique<platform::PortDialog>(
                 platform::PortChoice{kModem, QStringLiteral("115200,n,8,1"), 3,
                                      QStringLiteral("+1 (123) 456-7890"), QStringLiteral("ATX4")});
         }},
        {"ModemsDialog", [] { return std::make_unique<platform::ModemsDialog>(); }},
        {"DialingRulesDialog",
         [] {
             return std::make_unique<platform::DialingRulesDialog>(
                 kModem, true, QStringLiteral("+1 (123) 456-7890"), QStringLiteral("Office"));
         }},
        {"LineInfoDialog",
         [] {
             auto dialog = std::make_unique<platform::LineInfoDialog>();
             dialog->setText(QStringLiteral("Device: /dev/ttyUSB0\nSettings: 9600,n,8,1"));
             return dialog;
         }},
        {"ModelChoiceDialog", [] { return std::make_unique<app::ModelChoiceDialog>(); }},
        {"GroupNameDialog",
         [] {
             auto dialog = std::make_unique<app::GroupNameDialog>(nullptr);
             dialog->ShowSave();
             dialog->Text1()->setText(QStringLiteral("North District Stations"));
             return dialog;
         }},
        {"AboutDialog", [] { return std::make_unique<app::AboutDialog>(); }},
        {"DataFileConversionDialog",
         [] {
             auto dialog = std::make_unique<app::DataFileConversionDialog>();
             dialog->txtFileName()->setText(QStringLiteral("/home/operator/Talvex/Data/Roof 5125.TXT"));
             return dialog;
         }},
        {"DownloadProgressWindow",
         [] {
             auto window = std::make_unique<app::DownloadProgressWindow>();
             window->lblCount()->setText(QStringLiteral("1234567 Records downloaded"));
             return window;
         }},
        {"ConnectionPropertiesDialog",
         [] {
             auto dialog = std::make_unique<connections::ConnectionPropertiesDialog>();
             dialog->setWindowTitle(QStringLiteral("Roof 5125"));
             dialog->Display();
             dialog->Text1()->setText(QStringLiteral("+1 (123) 456-7890"));
             return dialog;
         }},
        {"MainWindow", [] { return std::make_unique<connections::MainWindow>(); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> window = c.make();
        expectFits(window.get(), QString::fromLatin1(c.name));
    }

    // Each model's window at its opening size and at its narrowest, with each of its tool
    // bars in turn (at the narrowest the tools that do not fit go to the bar's menu).
    for (const app::ModelProfile& model : app::modelProfiles()) {
        std::unique_ptr<windows::InstrumentWindow> window(windows::createInstrumentWindow(model));
        const QString name = model.windowType();
        expectFits(window.get(), name);
        platform::ToolBarHost& bars = *window->ATB1();
        for (const bool narrowest : {false, true}) {
            for (const QString& shown : bars.barNames()) {
                for (const QString& bar : bars.barNames())
                    bars.setBarVisible(bar, bar == shown);
                if (narrowest)
                    window->resize(window->minimumSizeHint().expandedTo(window->minimumSize()).width(),
                                   window->height());
                expectFits(window.get(),
                           name + (narrowest ? QStringLiteral("-narrowest-") : QStringLiteral("-")) +
                               QString(shown).remove(QLatin1Char(' ')));
            }
        }
        // Every main tab's page, at the narrowest.
        QTabWidget* pages = window->SSTab1();
        for (int page = 0; pages && page < pages->count(); ++page) {
            if (!pages->isTabVisible(page))
                continue;
            pages->setCurrentIndex(page);
            window->resize(window->minimumSizeHint().expandedTo(window->minimumSize()).width(),
                           window->height());
            expectFits(window.get(), name + QStringLiteral("-narrowest-tab%1").arg(page));
        }
    }

    // The schedule dialog with each model's record kinds, and the widest times.
    for (const char* model : {"3310", "5110", "5125", "6610", "6630", "6650"}) {
        connections::ScheduleDialog dialog(owner);
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.setModel(QString::fromLatin1(model));
        dialog.Dir1()->setText(QStringLiteral("/home/operator/Talvex/Data"));
        for (int i = 0; i < 4; ++i)
            dialog.CWNumEdit1(i)->setValue(23.0 / 24 + 58.0 / 1440);
        expectFits(&dialog, QStringLiteral("ScheduleDialog-") + QString::fromLatin1(model));
    }
}

// The chooser exists only while the program shows it; it is checked while it waits.
TEST_P(DialogFit, PrcFileChooserCutsNoText) {
    QFile file(platform::programFile(QStringLiteral("VQ6650AB.PRC")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    bool checked = false;
    QTimer::singleShot(0, [&] {
        app::PrcFileChooser* chooser = app::loadedPrcFileChooser();
        ASSERT_NE(chooser, nullptr);
        expectFits(chooser, QStringLiteral("PrcFileChooser"));
        checked = true;
        chooser->reject();
    });
    app::ShowPrcFileChooser();
    EXPECT_TRUE(checked);
    delete app::loadedPrcFileChooser();
    QFile::remove(file.fileName());
}

// Each time-slot box stands on the line of its time field.
TEST_P(DialogFit, ScheduleTimeBoxesStandInLineWithTheirFields) {
    connections::MainWindow owner;
    connections::ScheduleDialog dialog(owner);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (int i = 0; i < 4; ++i) {
        const QRect box(dialog.Check2(i)->mapTo(&dialog, QPoint()), dialog.Check2(i)->size());
        const QRect field(dialog.CWNumEdit1(i)->mapTo(&dialog, QPoint()), dialog.CWNumEdit1(i)->size());
        EXPECT_LE(std::abs(box.center().y() - field.center().y()), 1) << i;
        EXPECT_LT(box.right(), field.left()) << i;
        if (i > 0) {
            EXPECT_GT(field.top(), dialog.CWNumEdit1(i - 1)->mapTo(&dialog, QPoint()).y()) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, DialogFit, ::testing::Values(1.0, 1.5), [](const auto& info) {
    return info.param == 1.0 ? std::string("DefaultFont") : std::string("LargerFont");
});

} // namespace
