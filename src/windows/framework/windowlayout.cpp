/*
 * Builds an instrument window's widgets and tool bars from its WindowProfile. buildWindowControls
 * fills SSTab1's main tabs by position (records, registers, real-time graph, key pad, filter list,
 * then upload pages), nests the SSTab2 record sub-tabs in the first, and records pointers to the
 * named controls in a WindowControls. It then applies each tab set's page settings and creates the
 * profile's timers. Controls are named from the profile or from fixed names with indexes, such as
 * Command7(3). buildToolBars first adds every tool to the host, then lays out the bars by tool id,
 * then widens combos to fit their items.
 */
#include "windows/framework/windowlayout.h"

#include "app/programstate.h"
#include "platform/graph/graphlegend.h"
#include "platform/graph/plotgraph.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/toolbar/toolbarhost.h"
#include "protocol/screens/graphicscreen.h"
#include "protocol/vqsondex.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/screen/keypadtable.h"
#include "windows/framework/screen/keypictures.h"
#include "windows/framework/tabs/tabpages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace talvex::windows {

namespace {

// Produces an indexed object name: indexed("G1", 0) gives "G1(0)".
QString indexed(const char* name, int index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// Returns the same pointer, so a control can be created, named and stored in one expression.
template <typename T> T* named(T* object, const QString& name) {
    object->setObjectName(name);
    return object;
}

// ToolType::Button leaves the switch and takes the Button kind after it.
platform::ToolKind toolKind(ToolType type) {
    switch (type) {
    case ToolType::StateButton:
        return platform::ToolKind::StateButton;
    case ToolType::Combo:
        return platform::ToolKind::ComboBox;
    case ToolType::Button:
        break;
    }
    return platform::ToolKind::Button;
}

// A page of a narrow list on the left and the main control filling the rest.
QWidget* besideList(QWidget* list, int listWidth, QWidget* main) {
    // The page owns both widgets through its layout; main gets stretch 1, so all extra width goes
    // to it and the list stays at most listWidth wide.
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    list->setMaximumWidth(listWidth);
    row->addWidget(list);
    row->addWidget(main, 1);
    return page;
}

// A graph with its legend beside it, coloured from the program's plot colours.
QWidget* graphWithLegend(platform::PlotGraph*& graph, platform::GraphLegend*& legend, const char* graphName,
                         const char* legendName) {
    graph = named(new platform::PlotGraph, QString::fromLatin1(graphName));
    graph->setColorTable(app::PlotColors);
    // The legend is built on the graph it describes, so the graph must be created first.
    legend = named(new platform::GraphLegend(*graph), QString::fromLatin1(legendName));
    auto* page = besideList(legend, 180, graph);
    // The legend stands to the right of its graph.
    static_cast<QHBoxLayout*>(page->layout())->setDirection(QBoxLayout::RightToLeft);
    return page;
}

QWidget* registersPage(WindowControls& c) {
    c.List1 = named(new platform::CheckList, QStringLiteral("List1"));
    c.Grid1 = named(new platform::RecordGrid, QStringLiteral("Grid1"));
    // Three columns, with the first row fixed as the heading row.
    c.Grid1->setCols(3);
    c.Grid1->setFixedRows(1);
    // No register rows until a PRC file names them: a window identified without one reads
    // no register.
    c.Grid1->setRows(1);
    return besideList(c.List1, 220, c.Grid1);
}

QWidget* realTimeGraphPage(WindowControls& c) {
    c.List4 = named(new platform::CheckList, QStringLiteral("List4"));
    return besideList(c.List4, 180, graphWithLegend(c.CWGraph1, c.ListView1, "CWGraph1", "ListView1"));
}

// The status bar and the "Using PRC file:" label, wherever the model places them.
void addStatus(WindowControls& c, const KeyPadLayout& pad, QVBoxLayout* column) {
    // An empty label name in the key pad layout means the model shows no PRC file label; a
    // non-empty one becomes the label's object name.
    if (!pad.prcFileLabel.isEmpty()) {
        c.prcFileLabel = named(new QLabel(QStringLiteral("Using PRC file:")), pad.prcFileLabel);
        column->addWidget(c.prcFileLabel);
    }
    // Likewise, an empty status text means no status bar, and StatusBar1 stays unset.
    if (!pad.statusBarText.isEmpty()) {
        c.StatusBar1 = named(new QStatusBar, QStringLiteral("StatusBar1"));
        c.StatusBar1->setSizeGripEnabled(false);
        c.StatusBar1->showMessage(pad.statusBarText);
        column->addWidget(c.StatusBar1);
    }
}

// The keys of the model's keypad, each with its face and in its place on the front panel,
// all of one size; the mode label, where the keypad has modes, right of its two bottom rows.
// Null when the model has no keypad.
QWidget* keyPadKeys(WindowControls& c, const KeyPadLayout& pad) {
    // An empty key table for the layout's keypad kind means the model has no keypad; the caller
    // then adds no keys.
    const QList<KeypadKey>& table = KeypadTable::forKind(pad.keypad).keys();
    if (table.isEmpty())
        return nullptr;
    c.keyPad = named(new QWidget, QStringLiteral("keyPad"));
    auto* grid = new QGridLayout(c.keyPad);
    grid->setContentsMargins(0, 0, 0, 0);
    QList<QPushButton*> keys;
    QSize keySize;
    int lastRow = 0;
    int lastColumn = 0;
    for (const KeypadKey& entry : table) {
        // Command7 is indexed by each key's table index, not by order. It is padded with nulls, so
        // an entry with index 5 arriving first leaves slots 0 to 4 null until their keys arrive;
        // an index the table never uses stays null.
        while (c.Command7.size() <= entry.index)
            c.Command7 << nullptr;
        auto* key = named(new QPushButton(entry.caption), indexed("Command7", entry.index));
        if (entry.picture != KeyPicture::None) {
            key->setIcon(keyPicture(entry.picture));
            key->setIconSize(kKeyPictureSize);
        }
        // A key whose code is kCodeByHandler gets no Tag property; every other key carries its
        // code as decimal text in Tag.
        if (entry.code != kCodeByHandler)
            key->setProperty("Tag", QString::number(entry.code));
        c.Command7[entry.index] = key;
        grid->addWidget(key, entry.row, entry.column);
        keys << key;
        // Width and height grow separately: hints of 40x20 and 30x28 give 40x28. It is applied
        // below as every key's minimum size, so all keys come out the same size.
        keySize = keySize.expandedTo(key->sizeHint());
        lastRow = std::max(lastRow, entry.row);
        lastColumn = std::max(lastColumn, entry.column);
    }
    for (QPushButton* key : keys)
        key->setMinimumSize(keySize);
    if (!pad.modeLabel.isEmpty()) {
        // Empty until a mode key is pressed; in the highlight colours so that a mode in force
        // stands out.
        c.keypadModeLabel = named(new QLabel, pad.modeLabel);
        c.keypadModeLabel->setAutoFillBackground(true);
        c.keypadModeLabel->setBackgroundRole(QPalette::Highlight);
        c.keypadModeLabel->setForegroundRole(QPalette::HighlightedText);
        c.keypadModeLabel->setAlignment(Qt::AlignCenter);
        c.keypadModeLabel->setMinimumWidth(keySize.width());
        // The label spans two rows, starting one above the last key row, in the column right of
        // the rightmost key. With keys in rows 0 to 4 it covers rows 3 and 4; the max(0, …) keeps
        // a one-row pad's label at row 0.
        grid->addWidget(c.keypadModeLabel, std::max(0, lastRow - 1), lastColumn + 1, 2, 1);
    }
    return c.keyPad;
}

QWidget* keyPadPage(WindowControls& c, const KeyPadLayout& pad, sondex::VQSondex& screen) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // A text screen sizes itself to Rows by Cols characters of its font; a graphic screen
    // shows the instrument's pixels one to one.
    if (pad.screenType == ScreenType::Graphic)
        screen.setFixedSize(sondex::GraphicScreen::Width, sondex::GraphicScreen::Height);
    QWidget* keys = keyPadKeys(c, pad);

    auto* buttons = new QHBoxLayout;
    if (!pad.changeFontButton.isEmpty()) {
        c.changeFont = named(new QPushButton(QStringLiteral("Change Font")), pad.changeFontButton);
        buttons->addWidget(c.changeFont);
    }
    // The Refresh button is a plain flag, while Change Font is present whenever the layout gives
    // it an object name.
    if (pad.refreshButton) {
        c.cmdRefresh = named(new QPushButton(QStringLiteral("Refresh")), QStringLiteral("cmdRefresh"));
        buttons->addWidget(c.cmdRefresh);
    }
    buttons->addStretch(1);

    // The keys stand below the screen: beside it, the widest key pads would keep two windows
    // from standing side by side on a 1,600-pixel screen.
    column->addWidget(&screen, 0, Qt::AlignLeft | Qt::AlignTop);
    if (keys)
        column->addWidget(keys, 0, Qt::AlignLeft);
    column->addLayout(buttons);
    // The status widgets go on exactly one page: here, or on the storage sub-tab when
    // statusOnStorageTab is set.
    if (!pad.statusOnStorageTab)
        addStatus(c, pad, column);
    column->addStretch(1);
    return page;
}

QWidget* filterListPage(WindowControls& c, const FilterGridLayout& filter) {
    auto* page = new QWidget;
    // Without a filter grid the tab stays an empty page, and gFilter, Combo1 and MaskEdBox2 are
    // not created here.
    if (!filter.present)
        return page;
    auto* column = new QVBoxLayout(page);
    c.gFilter = named(new platform::RecordGrid, QStringLiteral("gFilter"));
    column->addWidget(c.gFilter, 1);
    // The floating editors stand over the grid's cells; hidden until an edit places them.
    c.Combo1 = named(new QComboBox(c.gFilter), QStringLiteral("Combo1"));
    c.Combo1->addItems(filter.yesNoItems);
    c.Combo1->hide();
    // Creates three mask editors, named MaskEdBox2(0) to MaskEdBox2(2), in that order in
    // MaskEdBox2.
    for (int i = 0; i < 3; ++i) {
        auto* editor = named(new QLineEdit(c.gFilter), indexed("MaskEdBox2", i));
        editor->hide();
        c.MaskEdBox2 << editor;
    }
    return page;
}

QWidget* uploadPage(WindowControls& c, const FilterGridLayout& filter) {
    auto* page = new QWidget;
    if (filter.uploadButton) {
        auto* column = new QVBoxLayout(page);
        // It is stored as uploadButton but named Command1, and code that finds it by object name
        // uses that name.
        c.uploadButton =
            named(new QPushButton(QStringLiteral("Start Upload >>")), QStringLiteral("Command1"));
        column->addWidget(c.uploadButton, 0, Qt::AlignLeft | Qt::AlignTop);
        column->addStretch(1);
    }
    return page;
}

// One caption and one text line per record kind with a storage line.
QWidget* storagePage(WindowControls& c, const WindowProfile& profile) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* lines = new QGridLayout;
    int row = 0;
    for (const RecordKind& kind : profile.kinds) {
        // A kind with a negative recData has no storage line and adds no row.
        if (kind.recData < 0)
            continue;
        // Label1 is numbered in order of appearance, while RecData is numbered by recData. With
        // kinds whose recData are 2 and then 0, Label1(0) pairs with RecData(2) and Label1(1) with
        // RecData(0).
        auto* caption = named(new QLabel(kind.caption), indexed("Label1", int(c.Label1.size())));
        auto* text = named(new QLabel, indexed("RecData", kind.recData));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setFrameShape(QFrame::StyledPanel);
        text->setMinimumWidth(400);
        // A hidden line keeps its grid row, so the row numbers still follow the order of the
        // profile's kinds.
        caption->setVisible(kind.recDataVisible);
        text->setVisible(kind.recDataVisible);
        c.Label1 << caption;
        // As with Command7, RecData is padded with nulls so that an index can be set before lower
        // ones.
        while (c.RecData.size() <= kind.recData)
            c.RecData << nullptr;
        c.RecData[kind.recData] = text;
        lines->addWidget(caption, row, 0);
        lines->addWidget(text, row, 1);
        ++row;
    }
    lines->setColumnStretch(1, 1);
    column->addLayout(lines);
    if (profile.layout.keyPad.statusOnStorageTab)
        addStatus(c, profile.layout.keyPad, column);
    column->addStretch(1);
    return page;
}

QWidget* recordPages(WindowControls& c, const WindowProfile& profile) {
    const WindowLayout& layout = profile.layout;
    c.SSTab2 = named(new QTabWidget, QStringLiteral("SSTab2"));
    // Every caption stays readable: the window widens rather than scrolling its tabs.
    c.SSTab2->setUsesScrollButtons(false);
    for (int tab = 0; tab < layout.subTabs.captions.size(); ++tab) {
        QWidget* page = nullptr;
        // If one tab index is both the graph and the storage tab, the graph wins. The other tabs
        // start as plain pages.
        if (tab == layout.graphSubTab)
            page = graphWithLegend(c.CWGraph2, c.ListView2, "CWGraph2", "ListView2");
        else if (tab == layout.storageSubTab)
            page = storagePage(c, profile);
        else
            page = new QWidget;
        c.SSTab2->addTab(page, layout.subTabs.captions[tab]);
    }
    // Each index in gridSubTabs must name a page created above that has no layout yet (not the
    // graph or storage page), because a layout is set on it here. G1 follows the order of
    // gridSubTabs, not the tab order.
    for (int g = 0; g < layout.gridSubTabs.size(); ++g) {
        auto* grid = named(new platform::RecordGrid, indexed("G1", g));
        auto* column = new QVBoxLayout(c.SSTab2->widget(layout.gridSubTabs[g]));
        column->addWidget(grid);
        c.G1 << grid;
    }
    return c.SSTab2;
}

// Parented to the window, so it is deleted with the window; it is only given its interval and is
// not started.
QTimer* timer(QWidget& window, const TimerSpec& spec) {
    auto* t = named(new QTimer(&window), spec.name);
    t->setInterval(spec.intervalMs);
    return t;
}

} // namespace

WindowControls buildWindowControls(QWidget& window, const WindowProfile& profile, sondex::VQSondex& screen) {
    WindowControls c;
    const WindowLayout& layout = profile.layout;
    // Only SSTab1 is parented directly; every other page becomes a child through addTab or a
    // layout.
    c.SSTab1 = named(new QTabWidget(&window), QStringLiteral("SSTab1"));
    c.SSTab1->setUsesScrollButtons(false);
    const QStringList& captions = layout.mainTabs.captions;
    for (int tab = 0; tab < captions.size(); ++tab) {
        QWidget* page = nullptr;
        // A tab's role comes from its position alone. Each caption from the sixth on gets its own
        // upload page.
        switch (tab) {
        case 0: {
            page = new QWidget;
            auto* column = new QVBoxLayout(page);
            column->addWidget(recordPages(c, profile));
            break;
        }
        case 1:
            page = registersPage(c);
            break;
        case 2:
            page = realTimeGraphPage(c);
            break;
        case 3:
            page = keyPadPage(c, layout.keyPad, screen);
            break;
        case 4:
            page = filterListPage(c, layout.filterGrid);
            break;
        default:
            page = uploadPage(c, layout.filterGrid);
            break;
        }
        c.SSTab1->addTab(page, captions[tab]);
    }
    // This runs after every page has been added, so the page settings see the complete tab sets of
    // both controls.
    applyPages(*c.SSTab1, layout.mainTabs);
    applyPages(*c.SSTab2, layout.subTabs);

    // A timer with any other name is still created and owned by the window, but it is not stored
    // in the controls.
    for (const TimerSpec& spec : layout.timers) {
        QTimer* t = timer(window, spec);
        if (spec.name == QLatin1String("Timer1"))
            c.Timer1 = t;
        else if (spec.name == QLatin1String("Timer2"))
            c.Timer2 = t;
        else if (spec.name == QLatin1String("Timer3"))
            c.Timer3 = t;
    }
    return c;
}

void buildToolBars(platform::ToolBarHost& host, const WindowProfile& profile) {
    for (const ToolDefinition& definition : profile.tools) {
        platform::ToolSpec spec;
        spec.id = definition.id;
        spec.name = definition.caption;
        spec.kind = toolKind(definition.type);
        spec.category = definition.category;
        spec.toolTip = definition.toolTip;
        spec.group = definition.exclusiveGroup;
        platform::Tool* tool = host.addTool(spec);
        if (definition.type == ToolType::Combo) {
            if (definition.comboWidth > 0)
                tool->setComboWidth(definition.comboWidth);
            for (const QString& item : definition.comboItems)
                tool->addItem(item);
            if (!definition.comboText.isEmpty())
                tool->setListIndex(int(definition.comboItems.indexOf(definition.comboText)));
            tool->setEditable(definition.comboEditable);
        }
        if (definition.downAtCreation) {
            // Down without a click: nothing has happened yet.
            QSignalBlocker quiet(&host);
            tool->setState(1);
        }
        tool->setEnabled(definition.enabledAtCreation);
        // The shortcut is only made when the host has a window, and it is parented to that window.
        // Pressing the keys sets the tool's state to 1, as a press of the tool does.
        if (!definition.shortcut.isEmpty() && host.window()) {
            auto* key = new QShortcut(QKeySequence(definition.shortcut), host.window());
            QObject::connect(key, &QShortcut::activated, tool, [tool] { tool->setState(1); });
        }
    }
    // This runs after every tool exists, because each bar item places an existing tool by its id;
    // kToolSeparator items add separators instead.
    for (const ToolBarLayout& bar : profile.toolBars) {
        host.addToolBar(bar.name);
        for (const QString& item : bar.items) {
            if (item == kToolSeparator)
                host.addSeparator(bar.name);
            else
                host.placeTool(bar.name, item);
        }
    }
    // A combo is as wide as the design says, or as its longest item needs in the font in use.
    for (platform::Tool* tool : host.allTools()) {
        // Takes the widest sizeHint among the tool's combo widgets, and tools without combos stay
        // at 0. The width only grows: with a design width of 80, a need of 95 gives 95 and a need
        // of 60 keeps 80.
        int needed = 0;
        for (QWidget* combo : tool->comboWidgets())
            needed = std::max(needed, combo->sizeHint().width());
        if (needed > tool->comboWidth())
            tool->setComboWidth(needed);
    }
}

} // namespace talvex::windows
