/*
 * Defines every main window command once and builds the menus from that definition. CommandTable
 * gives each command its caption and whether it works during a run; for radio items it also gives
 * the setting they mark and the value they stand for. AcceleratorTable adds the keys. CCommandSet
 * makes one QAction per command, then builds the idle bar, the busy bar and the list's context
 * menu from flat MenuItem lists that share those actions. ShowMenus swaps the bar and sets each
 * action's enabled state, and SetMarks brings the radio and TopMost checks in line with the
 * settings and the session.
 */
#include "mainwindow/command_table.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <iterator>

#include "settings/app_settings.h"
#include "settings/session_state.h"

namespace kuren {

namespace {

using B = BusyRule;
using C = Command;

// The most further passes over failed rows the menu offers, from none.
constexpr int kMaxKonjouPasses = 5;
// The bits of CAppSettings::completionAction.

// The items of the two counting groups, from the lowest count up.
constexpr Command kConnectionItems[] = {C::Connections1, C::Connections2, C::Connections3,
                                        C::Connections4, C::Connections5};
// The index of each item is the pass count it sets, so Konjou0 sets none.
constexpr Command kKonjouItems[] = {C::Konjou0, C::Konjou1, C::Konjou2,
                                    C::Konjou3, C::Konjou4, C::Konjou5};
// These tie the item arrays to the counts, so adding an item without changing the count, or the
// reverse, fails to build.
static_assert(std::size(kConnectionItems) == kMaxConnections);
static_assert(std::size(kKonjouItems) == kMaxKonjouPasses + 1);
// Indexed directly by the count: connections use 1 to 5 and passes 0 to 5, so the array must reach
// past both maxima.
constexpr const char* kCountCaptions[] = {"&0", "&1", "&2", "&3", "&4", "&5"};
static_assert(std::size(kCountCaptions) > kMaxConnections &&
              std::size(kCountCaptions) > kMaxKonjouPasses);

// A menu as written: commands, separators and popups (a title opens one, End closes it).
struct MenuItem {
    // A list is flat: PopupStart opens a submenu that runs to its matching End, and a top-level
    // list is a sequence of such popups.
    enum class Kind { Item, Separator, PopupStart, End };
    // Not explicit: the lists name their commands bare.
    MenuItem(Command c) : kind(Kind::Item), command(c) {}
    // Used for separators, ends and popups; only PopupStart needs a title.
    MenuItem(Kind k, const char* t = nullptr) : kind(k), title(t) {}
    Kind kind;
    // Value-initialised and ignored for every kind but Item.
    Command command{};
    const char* title = nullptr;
};
MenuItem Popup(const char* title) {
    return {MenuItem::Kind::PopupStart, title};
}
const MenuItem Sep{MenuItem::Kind::Separator};
const MenuItem End{MenuItem::Kind::End};

// Shared by both bars; each bar's list places it between an opening 一時設定 popup and the End that
// closes it in the next part.
std::vector<MenuItem> CompletionPopups() {
    return {Popup(QT_TRANSLATE_NOOP("kuren::CCommandSet", "完了時の処理(&E)")),
            C::CompletionNothing,
            C::CompletionHangUp,
            C::CompletionShutDown,
            End,
            Popup(QT_TRANSLATE_NOOP("kuren::CCommandSet", "URLﾘｽﾄの自動保存(&A)")),
            C::AutosaveOn,
            C::AutosaveOff,
            End};
}

// The file menu is the same in both forms; the busy form grays most of it.
std::vector<MenuItem> FileMenu() {
    return {Popup(QT_TRANSLATE_NOOP("kuren::CCommandSet", "ﾌｧｲﾙ(&F)")),
            C::FileLoad,
            C::FileSave,
            Sep,
            C::Explore,
            C::RemoveEmptyFolders,
            Popup(QT_TRANSLATE_NOOP("kuren::CCommandSet", "ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ(&W)")),
            C::DeleteSavedFiles,
            End,
            Sep,
            C::DownloadStart,
            C::DownloadStop,
            Sep,
            C::Exit,
            End};
}

// A popup of one counting group.
std::vector<MenuItem> CountPopup(const char* title, const Command* first, const Command* last) {
    // Wraps the half-open run [first, last) of commands in one popup.
    std::vector<MenuItem> items = {Popup(title)};
    items.insert(items.end(), first, last);
    items.push_back(End);
    return items;
}

std::vector<MenuItem> KonjouPopup() {
    return CountPopup(QT_TRANSLATE_NOOP("kuren::CCommandSet", "根性ﾙｰﾌﾟ回数(&K)"),
                      std::begin(kKonjouItems), std::end(kKonjouItems));
}

// Joins the parts in order, so the End that closes one popup may sit in a later part, as with 一時設定
// and 設定.
std::vector<MenuItem> Concat(std::initializer_list<std::vector<MenuItem>> parts) {
    std::vector<MenuItem> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The idle menu bar.
std::vector<MenuItem> IdleMenu() {
    // Every Popup here must meet its End; an extra or a missing one shifts all following items
    // into the wrong menu.
    return Concat({
        FileMenu(),
        {Popup(QT_TRANSLATE_NOOP("kuren::CCommandSet", "編集(&E)")), C::UndoDelete, Sep, C::Copy,
         C::Delete, C::ClearAll, C::RemoveDuplicates, Sep, C::SelectAll, Sep, C::ConditionEdit,
         End},
        {Popup(QT_TRANSLATE_NOOP("kuren::CCommandSet", "URL(&U)")), C::ExtractManual, Sep, C::Paste,
         Sep, C::CreateUrls, C::ShuffleSort, C::SetReferer, Sep,
         Popup(QT_TRANSLATE_NOOP("kuren::CCommandSet", "ﾀﾞｳﾝﾛｰﾄﾞの有効/無効(&F)")), C::EnableRows,
         C::DisableRows, End, End},
        {Popup(QT_TRANSLATE_NOOP("kuren::CCommandSet", "一時設定(&M)"))},
        CompletionPopups(),
        {End, Popup(QT_TRANSLATE_NOOP("kuren::CCommandSet", "設定(&T)"))},
        CountPopup(QT_TRANSLATE_NOOP("kuren::CCommandSet", "同時接続数(&N)"),
                   std::begin(kConnectionItems), std::end(kConnectionItems)),
        KonjouPopup(),
        {Sep, C::TopMost, Sep, C::ExtractOptions, C::Environment, C::FileMoveSettings,
         C::ProxySettings, End},
        {Popup(QT_TRANSLATE_NOOP("kuren::CCommandSet", "ﾍﾙﾌﾟ(&H)")), C::HelpContents, Sep, C::About,
         End},
    });
}

// The busy menu bar.
std::vector<MenuItem> BusyMenu() {
    // Leaves out the edit and URL menus and the connection count, and adds the download window
    // item, which is OnlyBusy.
    return Concat({
        FileMenu(),
        {Popup(QT_TRANSLATE_NOOP("kuren::CCommandSet", "一時設定(&M)"))},
        CompletionPopups(),
        {End, Popup(QT_TRANSLATE_NOOP("kuren::CCommandSet", "設定(&T)"))},
        KonjouPopup(),
        {Sep, C::TopMost, End},
        {Popup(QT_TRANSLATE_NOOP("kuren::CCommandSet", "ｳｨﾝﾄﾞｳ(&W)")), C::ShowDownloadWindow, End},
        {Popup(QT_TRANSLATE_NOOP("kuren::CCommandSet", "ﾍﾙﾌﾟ(&H)")), C::HelpContents, Sep, C::About,
         End},
    });
}

// The list's context menu (its one popup).
std::vector<MenuItem> ContextItems() {
    // Has no closing End: FillMenu runs from 0 to the end of the list and fills the context menu
    // itself.
    return {C::Copy,
            C::Delete,
            C::ClearAll,
            C::RemoveDuplicates,
            Sep,
            Popup(QT_TRANSLATE_NOOP("kuren::CCommandSet", "ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ(&W)")),
            C::DeleteSavedFiles,
            End,
            Sep,
            C::SetReferer,
            Sep,
            Popup(QT_TRANSLATE_NOOP("kuren::CCommandSet", "ﾀﾞｳﾝﾛｰﾄﾞの有効/無効(&F)")),
            C::EnableRows,
            C::DisableRows,
            End};
}

// Adds items to `menu` from `at` up to the matching end; returns the position after it.
size_t FillMenu(QMenu* menu, const std::vector<MenuItem>& items, size_t at,
                const std::map<Command, QAction*>& actions) {
    // Recursion handles the nesting: a PopupStart adds a submenu, fills it from the next item and
    // continues after the End it returns past. One action may be added to several menus;
    // actions.at throws for a command missing from the table.
    while (at < items.size()) {
        const MenuItem& item = items[at++];
        switch (item.kind) {
            case MenuItem::Kind::End:
                return at;
            case MenuItem::Kind::Separator:
                menu->addSeparator();
                break;
            case MenuItem::Kind::PopupStart:
                at = FillMenu(menu->addMenu(CCommandSet::tr(item.title)), items, at, actions);
                break;
            case MenuItem::Kind::Item:
                menu->addAction(actions.at(item.command));
                break;
        }
    }
    // Reached only when the list runs out without an End, as for the context list.
    return at;
}

// The items of the counting groups, each setting the count it shows.
void AddCountItems(std::vector<CommandInfo>& table) {
    // Connections3 gets caption "&3" and value 3, and Konjou0 gets "&0" and value 0; all work
    // while busy and none is grayed.
    for (int count = 1; count <= kMaxConnections; ++count) {
        table.push_back({kConnectionItems[count - 1], kCountCaptions[count], B::Works, false,
                         CommandChoice::Connections, count});
    }
    for (int passes = 0; passes <= kMaxKonjouPasses; ++passes) {
        table.push_back({kKonjouItems[passes], kCountCaptions[passes], B::Works, false,
                         CommandChoice::KonjouPasses, passes});
    }
}

}  // namespace

// Built by the lambda on the first call and kept for the program's life, so the pointers
// FindCommand returns stay valid. Each entry gives the command, the caption and the busy rule,
// and, where needed, whether it is grayed while busy, its radio group and its value. The text
// after a caption's tab is only the key shown in the menu; the key itself comes from
// AcceleratorTable.
const std::vector<CommandInfo>& CommandTable() {
    using Ch = CommandChoice;
    static const std::vector<CommandInfo> table = [] {
        std::vector<CommandInfo> t = {
            {C::FileLoad,
             QT_TRANSLATE_NOOP("kuren::CCommandSet", "ﾌｧｲﾙ追加読み込み...(&O)\tCtrl+O"),
             B::Refused},
            {C::FileSave, QT_TRANSLATE_NOOP("kuren::CCommandSet", "ﾌｧｲﾙに保存...(&S)\tCtrl+S"),
             B::Refused},
            {C::Explore, QT_TRANSLATE_NOOP("kuren::CCommandSet", "ｴｸｽﾌﾟﾛｰﾗ(&E)"), B::Works},
            {C::RemoveEmptyFolders, QT_TRANSLATE_NOOP("kuren::CCommandSet", "空ﾌｫﾙﾀﾞの削除(&M)"),
             B::Refused},
            {C::DeleteSavedFiles, QT_TRANSLATE_NOOP("kuren::CCommandSet", "削除(&D)"), B::Refused},
            {C::DownloadStart, QT_TRANSLATE_NOOP("kuren::CCommandSet", "ﾀﾞｳﾝﾛｰﾄﾞ開始(&G)\tCtrl+E"),
             B::Refused},
            {C::DownloadStop, QT_TRANSLATE_NOOP("kuren::CCommandSet", "ﾀﾞｳﾝﾛｰﾄﾞ中止(&Q)\tCtrl+Q"),
             B::OnlyBusy},
            // While busy the exit button asks to stop; the menu item is grayed.
            {C::Exit, QT_TRANSLATE_NOOP("kuren::CCommandSet", "終了(&X)"), B::Works, true},
            {C::UndoDelete,
             QT_TRANSLATE_NOOP("kuren::CCommandSet", "最後の削除分を戻す(&U)\tCtrl+Z"), B::Refused},
            {C::Copy, QT_TRANSLATE_NOOP("kuren::CCommandSet", "ｺﾋﾟｰ(&C)\tCtrl+C"), B::Works},
            {C::Delete, QT_TRANSLATE_NOOP("kuren::CCommandSet", "削除(&D)\tDel"), B::Refused},
            {C::ClearAll, QT_TRANSLATE_NOOP("kuren::CCommandSet", "ｵｰﾙｸﾘｱ(&L)\tCtrl+L"),
             B::Refused},
            {C::RemoveDuplicates, QT_TRANSLATE_NOOP("kuren::CCommandSet", "重複を削除(&T)"),
             B::Refused},
            {C::SelectAll, QT_TRANSLATE_NOOP("kuren::CCommandSet", "すべて選択(&A)\tCtrl+A"),
             B::Refused},
            {C::ConditionEdit, QT_TRANSLATE_NOOP("kuren::CCommandSet", "条件編集...(&F)\tCtrl+F"),
             B::Refused},
            {C::ExtractManual, QT_TRANSLATE_NOOP("kuren::CCommandSet", "抽出手動実行・履歴...(&H)"),
             B::Refused},
            {C::Paste, QT_TRANSLATE_NOOP("kuren::CCommandSet", "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから追加(&P)\tCtrl+V "),
             B::Refused},
            {C::CreateUrls, QT_TRANSLATE_NOOP("kuren::CCommandSet", "作成...(&M)\tCtrl+M"),
             B::Refused},
            // A run addresses its rows by index: no reordering while it is on.
            {C::ShuffleSort, QT_TRANSLATE_NOOP("kuren::CCommandSet", "ｼｬｯﾌﾙｿｰﾄ(&S)"), B::Refused},
            {C::SetReferer, QT_TRANSLATE_NOOP("kuren::CCommandSet", "Referer設定...(&R)"),
             B::Works},
            {C::EnableRows, QT_TRANSLATE_NOOP("kuren::CCommandSet", "有効にする(&E)"), B::Refused},
            {C::DisableRows, QT_TRANSLATE_NOOP("kuren::CCommandSet", "無効にする(&O)"), B::Refused},
            {C::CompletionNothing, QT_TRANSLATE_NOOP("kuren::CCommandSet", "何もしない(&N)"),
             B::Works, false, Ch::Completion, static_cast<int>(CompletionAction::Nothing)},
            {C::CompletionHangUp, QT_TRANSLATE_NOOP("kuren::CCommandSet", "切断のみ(&D)"), B::Works,
             false, Ch::Completion, static_cast<int>(CompletionAction::HangUp)},
            {C::CompletionShutDown, QT_TRANSLATE_NOOP("kuren::CCommandSet", "切断とｼｬｯﾄﾀﾞｳﾝ(&S)"),
             B::Works, false, Ch::Completion,
             static_cast<int>(CompletionAction::HangUpAndShutDown)},
            {C::AutosaveOn, QT_TRANSLATE_NOOP("kuren::CCommandSet", "自動保存する(&T)"), B::Works,
             false, Ch::Autosave, 1},
            {C::AutosaveOff, QT_TRANSLATE_NOOP("kuren::CCommandSet", "自動保存しない(&F)"),
             B::Works, false, Ch::Autosave, 0},
        };
        // The counting items go between the autosave items and TopMost; the constructor creates
        // the actions in table order.
        AddCountItems(t);
        t.insert(
            t.end(),
            {
                {C::TopMost, QT_TRANSLATE_NOOP("kuren::CCommandSet", "常に手前に表示(&A)"),
                 B::Works},
                {C::ExtractOptions, QT_TRANSLATE_NOOP("kuren::CCommandSet", "抽出ｵﾌﾟｼｮﾝ...(&I)"),
                 B::Works},
                {C::Environment, QT_TRANSLATE_NOOP("kuren::CCommandSet", "動作環境...(&C)"),
                 B::Works},
                {C::FileMoveSettings,
                 QT_TRANSLATE_NOOP("kuren::CCommandSet", "ﾌｧｲﾙ移動設定...(&M)"), B::Works},
                {C::ProxySettings, QT_TRANSLATE_NOOP("kuren::CCommandSet", "Proxy環境...(&P)"),
                 B::Works},
                {C::ShowDownloadWindow,
                 QT_TRANSLATE_NOOP("kuren::CCommandSet", "ﾀﾞｳﾝﾛｰﾄﾞｳｨﾝﾄﾞｳ表示(&V)"), B::OnlyBusy},
                {C::HelpContents, QT_TRANSLATE_NOOP("kuren::CCommandSet", "目次(&C)"), B::Works},
                {C::About, QT_TRANSLATE_NOOP("kuren::CCommandSet", "ｸﾚﾝ情報(&A)"), B::Works, true},
            });
        return t;
    }();
    return table;
}

// Linear scan of the table; nullptr for a command that is not in it.
const CommandInfo* FindCommand(Command command) {
    for (const CommandInfo& info : CommandTable()) {
        if (info.command == command) {
            return &info;
        }
    }
    return nullptr;
}

// Each pair adds one key to its command, so Copy and Paste get two each: Ctrl+C and Ctrl+Ins,
// Ctrl+V and Shift+Ins. The strings are parsed as QKeySequence text.
const std::vector<std::pair<const char*, Command>>& AcceleratorTable() {
    static const std::vector<std::pair<const char*, Command>> table = {
        {"Ctrl+A", C::SelectAll},     {"Ctrl+C", C::Copy},         {"Ctrl+E", C::DownloadStart},
        {"Ctrl+F", C::ConditionEdit}, {"Ctrl+L", C::ClearAll},     {"Ctrl+M", C::CreateUrls},
        {"Ctrl+O", C::FileLoad},      {"Ctrl+Q", C::DownloadStop}, {"Ctrl+S", C::FileSave},
        {"Ctrl+V", C::Paste},         {"Del", C::Delete},          {"Ctrl+Ins", C::Copy},
        {"Shift+Ins", C::Paste},      {"Ctrl+Z", C::UndoDelete},
    };
    return table;
}

// The number a radio item's value is compared with: completion and autosave come from the session,
// the two counts from the settings. Autosave maps to 1 or 0 to match the values of AutosaveOn and
// AutosaveOff.
int ChosenValue(const CAppSettings& settings, const CSessionState& session, CommandChoice choice) {
    switch (choice) {
        case CommandChoice::Connections:
            return settings.connectionCount;
        case CommandChoice::KonjouPasses:
            return settings.konjouCount;
        case CommandChoice::Completion:
            return static_cast<int>(session.completionAction);
        case CommandChoice::Autosave:
            return session.autosaveList ? 1 : 0;
        case CommandChoice::None:
            break;
    }
    return 0;
}

// Reads the command and value that Make stored in the action's data.
CommandItem ItemOf(const QAction& action) {
    return action.data().value<CommandItem>();
}

CCommandSet::CCommandSet(QWidget* window) : QObject(window), window_(window) {
    // One group per kind of choice, created the first time an item of that kind appears.
    std::map<CommandChoice, QActionGroup*> groups;
    for (const CommandInfo& info : CommandTable()) {
        QAction* action = Make(info);
        actions_[info.command] = action;
        // Radio groups: the marks follow the settings, set from the command handlers.
        if (info.choice != CommandChoice::None) {
            QActionGroup*& group = groups[info.choice];
            if (group == nullptr) {
                group = new QActionGroup(this);
                // With no exclusion, Qt never unchecks siblings itself: a click only toggles the
                // clicked item, and SetMarks sets the real marks once the handler has changed the
                // setting.
                group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
            }
            action->setCheckable(true);
            group->addAction(action);
        }
    }
    // TopMost is a plain check item outside any group.
    actions_.at(C::TopMost)->setCheckable(true);
    for (const auto& [keys, command] : AcceleratorTable()) {
        QAction* action = actions_.at(command);
        // Appended, not replaced, so a second key for the same command keeps the first.
        QList<QKeySequence> shortcuts = action->shortcuts();
        shortcuts.append(QKeySequence(QString::fromLatin1(keys)));
        action->setShortcuts(shortcuts);
    }

    // Both bars are built once here, after every action exists, because FillMenu looks each
    // command up in actions_.
    idleMenus_ = BuildMenus(false);
    busyMenus_ = BuildMenus(true);
    contextMenu_ = new QMenu(window_);
    FillMenu(contextMenu_, ContextItems(), 0, actions_);
}

CCommandSet::~CCommandSet() = default;

QAction* CCommandSet::Make(const CommandInfo& info) {
    auto* action = new QAction(tr(info.caption), window_);
    action->setData(QVariant::fromValue(CommandItem{info.command, info.value}));
    // The menu shows the key after the tab of the caption; the accelerators make it work.
    action->setShortcutContext(Qt::WindowShortcut);
    // Adding the action to the window keeps its shortcut live while its menu is off the bar.
    // Ctrl+C, for example, still copies while the busy bar, which has no edit menu, is shown.
    window_->addAction(action);
    Command command = info.command;
    // The command is captured by value; a handler that needs a radio item's number reads it
    // through Value.
    connect(action, &QAction::triggered, this, [this, command] { emit commandTriggered(command); });
    return action;
}

// nullptr for an unknown command, unlike Value, where at throws.
QAction* CCommandSet::Action(Command command) const {
    auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

int CCommandSet::Value(Command command) const {
    return ItemOf(*actions_.at(command)).value;
}

// Each top-level entry must be a PopupStart; its title names the bar menu, and FillMenu fills it
// up to its End. The menus are parented to the window; the bar does not own them, so clearing it
// keeps them for the next swap.
std::vector<QMenu*> CCommandSet::BuildMenus(bool busy) {
    std::vector<MenuItem> items = busy ? BusyMenu() : IdleMenu();
    std::vector<QMenu*> menus;
    size_t at = 0;
    while (at < items.size()) {
        const MenuItem& top = items[at++];
        auto* menu = new QMenu(tr(top.title), window_);
        at = FillMenu(menu, items, at, actions_);
        menus.push_back(menu);
    }
    return menus;
}

void CCommandSet::ShowMenus(QMenuBar* bar, bool busy) {
    busy_ = busy;
    bar->clear();
    for (QMenu* menu : busy ? busyMenus_ : idleMenus_) {
        bar->addMenu(menu);
    }
    for (const CommandInfo& info : CommandTable()) {
        // While busy an item is enabled unless it is Refused or grayed when busy; when idle,
        // unless it is OnlyBusy. So DownloadStop is grayed when idle and live when busy, while
        // Exit and About are live when idle and grayed when busy.
        bool enabled = busy ? info.busy != BusyRule::Refused && !info.grayedWhenBusy
                            : info.busy != BusyRule::OnlyBusy;
        actions_.at(info.command)->setEnabled(enabled);
    }
    // The undo item starts grayed with each menu, whatever the buffer holds.
    actions_.at(C::UndoDelete)->setEnabled(false);
}

void CCommandSet::SetUndoEnabled(bool enabled) {
    // Never enabled while a run is on, whatever the caller asks.
    actions_.at(C::UndoDelete)->setEnabled(enabled && !busy_);
}

void CCommandSet::SetMarks(const CAppSettings& settings, const CSessionState& session) {
    for (const CommandInfo& info : CommandTable()) {
        if (info.choice != CommandChoice::None) {
            QAction* action = actions_.at(info.command);
            // An item is checked only when its stored value equals the current one: with
            // konjouCount 2 only Konjou2 is marked, and a value no item holds leaves the group
            // unmarked.
            action->setChecked(ItemOf(*action).value ==
                               ChosenValue(settings, session, info.choice));
        }
    }
    actions_.at(C::TopMost)->setChecked(settings.Has(EnvTopMost));
}

}  // namespace kuren
