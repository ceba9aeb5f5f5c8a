#include "mainwindow/command_table.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "settings/app_settings.h"
#include "settings/session_state.h"

namespace kuren {

namespace {

using B = BusyRule;

// A menu as written: items, separators and popups (a title opens one, kEnd closes it).
constexpr int kSeparator = 0;
constexpr int kEnd = -1;
struct MenuItem {
    int id;
    const char* popup = nullptr;
};
MenuItem Popup(const char* title) {
    return {kEnd - 1, title};
}
const MenuItem Sep{kSeparator};
const MenuItem End{kEnd};

std::vector<MenuItem> CompletionPopups() {
    return {Popup("完了時の処理(&E)"),
            {ID_COMPLETION_NOTHING},
            {ID_COMPLETION_HANG_UP},
            {ID_COMPLETION_SHUT_DOWN},
            End,
            Popup("URLﾘｽﾄの自動保存(&A)"),
            {ID_AUTOSAVE_ON},
            {ID_AUTOSAVE_OFF},
            End};
}

// The file menu is the same in both forms; the busy form grays most of it.
std::vector<MenuItem> FileMenu() {
    return {Popup("ﾌｧｲﾙ(&F)"),
            {ID_FILE_LOAD},
            {ID_FILE_SAVE},
            Sep,
            {ID_EXPLORE},
            {ID_REMOVE_EMPTY_FOLDERS},
            Popup("ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ(&W)"),
            {ID_DELETE_SAVED_FILES},
            End,
            Sep,
            {ID_DOWNLOAD_START},
            {ID_DOWNLOAD_STOP},
            Sep,
            {ID_OK},
            End};
}

std::vector<MenuItem> KonjouPopup() {
    return {Popup("根性ﾙｰﾌﾟ回数(&K)"), {ID_KONJOU_0},     {ID_KONJOU_0 + 1}, {ID_KONJOU_0 + 2},
            {ID_KONJOU_0 + 3},         {ID_KONJOU_0 + 4}, {ID_KONJOU_5},     End};
}

std::vector<MenuItem> Concat(std::initializer_list<std::vector<MenuItem>> parts) {
    std::vector<MenuItem> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The idle menu bar.
std::vector<MenuItem> IdleMenu() {
    return Concat({
        FileMenu(),
        {Popup("編集(&E)"),
         {ID_UNDO_DELETE},
         Sep,
         {ID_COPY},
         {ID_DELETE},
         {ID_CLEAR_ALL},
         {ID_REMOVE_DUPLICATES},
         Sep,
         {ID_SELECT_ALL},
         Sep,
         {ID_CONDITION_EDIT},
         End},
        {Popup("URL(&U)"),
         {ID_EXTRACT_MANUAL},
         Sep,
         {ID_PASTE},
         Sep,
         {ID_CREATE_URLS},
         {ID_SHUFFLE_SORT},
         {ID_SET_REFERER},
         Sep,
         Popup("ﾀﾞｳﾝﾛｰﾄﾞの有効/無効(&F)"),
         {ID_ENABLE_ROWS},
         {ID_DISABLE_ROWS},
         End,
         End},
        {Popup("一時設定(&M)")},
        CompletionPopups(),
        {End},
        {Popup("設定(&T)"),
         Popup("同時接続数(&N)"),
         {ID_CONNECTIONS_1},
         {ID_CONNECTIONS_1 + 1},
         {ID_CONNECTIONS_1 + 2},
         {ID_CONNECTIONS_1 + 3},
         {ID_CONNECTIONS_5},
         End},
        KonjouPopup(),
        {Sep,
         {ID_TOP_MOST},
         Sep,
         {ID_EXTRACT_OPTIONS},
         {ID_ENVIRONMENT},
         {ID_FILE_MOVE_SETTINGS},
         {ID_PROXY_SETTINGS},
         End},
        {Popup("ﾍﾙﾌﾟ(&H)"), {ID_HELP_CONTENTS}, Sep, {ID_ABOUT}, End},
    });
}

// The busy menu bar.
std::vector<MenuItem> BusyMenu() {
    return Concat({
        FileMenu(),
        {Popup("一時設定(&M)")},
        CompletionPopups(),
        {End, Popup("設定(T)")},
        KonjouPopup(),
        {Sep, {ID_TOP_MOST}, End},
        {Popup("ｳｨﾝﾄﾞｳ(&W)"), {ID_SHOW_DOWNLOAD_WINDOW}, End},
        {Popup("ﾍﾙﾌﾟ(&H)"), {ID_HELP_CONTENTS}, Sep, {ID_ABOUT}, End},
    });
}

// The list's context menu (its one popup).
std::vector<MenuItem> ContextItems() {
    return {{ID_COPY},
            {ID_DELETE},
            {ID_CLEAR_ALL},
            {ID_REMOVE_DUPLICATES},
            Sep,
            Popup("ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ(&W)"),
            {ID_DELETE_SAVED_FILES},
            End,
            Sep,
            {ID_SET_REFERER},
            Sep,
            Popup("ﾀﾞｳﾝﾛｰﾄﾞの有効/無効(&F)"),
            {ID_ENABLE_ROWS},
            {ID_DISABLE_ROWS},
            End};
}

// Adds items to `menu` from `at` up to the matching end; returns the position after it.
size_t FillMenu(QMenu* menu, const std::vector<MenuItem>& items, size_t at,
                const std::map<int, QAction*>& actions) {
    while (at < items.size()) {
        const MenuItem& item = items[at++];
        if (item.id == kEnd) {
            return at;
        }
        if (item.id == kSeparator) {
            menu->addSeparator();
        } else if (item.popup != nullptr) {
            QMenu* sub = menu->addMenu(QString::fromUtf8(item.popup));
            at = FillMenu(sub, items, at, actions);
        } else {
            menu->addAction(actions.at(item.id));
        }
    }
    return at;
}

}  // namespace

const std::vector<CommandInfo>& CommandTable() {
    static const std::vector<CommandInfo> table = {
        {ID_FILE_LOAD, "ﾌｧｲﾙ追加読み込み...(&O)\tCtrl+O", B::Refused},
        {ID_FILE_SAVE, "ﾌｧｲﾙに保存...(&S)\tCtrl+S", B::Refused},
        {ID_EXPLORE, "ｴｸｽﾌﾟﾛｰﾗ(&E)", B::Works},
        {ID_REMOVE_EMPTY_FOLDERS, "空ﾌｫﾙﾀﾞの削除(&M)", B::Refused},
        {ID_DELETE_SAVED_FILES, "削除(&D)", B::Refused},
        {ID_DOWNLOAD_START, "ﾀﾞｳﾝﾛｰﾄﾞ開始(&G)\tCtrl+E", B::Refused},
        {ID_DOWNLOAD_STOP, "ﾀﾞｳﾝﾛｰﾄﾞ中止(&Q)\tCtrl+Q", B::OnlyBusy},
        // While busy the exit button asks to stop; the menu item is grayed.
        {ID_OK, "終了(&X)", B::Works, true},
        {ID_UNDO_DELETE, "最後の削除分を戻す(&U)\tCtrl+Z", B::Refused},
        {ID_COPY, "ｺﾋﾟｰ(&C)\tCtrl+C", B::Works},
        {ID_DELETE, "削除(&D)\tDel", B::Refused},
        {ID_CLEAR_ALL, "ｵｰﾙｸﾘｱ(&L)\tCtrl+L", B::Refused},
        {ID_REMOVE_DUPLICATES, "重複を削除(&T)", B::Refused},
        {ID_SELECT_ALL, "すべて選択(&A)\tCtrl+A", B::Refused},
        {ID_CONDITION_EDIT, "条件編集...(&T)\tCtrl+F", B::Refused},
        {ID_EXTRACT_MANUAL, "抽出手動実行・履歴...(H)", B::Refused},
        {ID_PASTE, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから追加(&P)\tCtrl+V ", B::Refused},
        {ID_CREATE_URLS, "作成...(&M)\tCtrl+M", B::Refused},
        // A run addresses its rows by index: no reordering while it is on.
        {ID_SHUFFLE_SORT, "ｼｬｯﾌﾙｿｰﾄ(&S)", B::Refused},
        {ID_SET_REFERER, "Referer設定...(&R)", B::Works},
        {ID_ENABLE_ROWS, "有効にする(&E)", B::Refused},
        {ID_DISABLE_ROWS, "無効にする(&O)", B::Refused},
        {ID_COMPLETION_NOTHING, "何もしない(&N)", B::Works},
        {ID_COMPLETION_HANG_UP, "切断のみ(&D)", B::Works},
        {ID_COMPLETION_SHUT_DOWN, "切断とｼｬｯﾄﾀﾞｳﾝ(&S)", B::Works},
        {ID_AUTOSAVE_ON, "自動保存する(&T)", B::Works},
        {ID_AUTOSAVE_OFF, "自動保存しない(&F)", B::Works},
        {ID_CONNECTIONS_1, "&1", B::Works},
        {ID_CONNECTIONS_1 + 1, "&2", B::Works},
        {ID_CONNECTIONS_1 + 2, "&3", B::Works},
        {ID_CONNECTIONS_1 + 3, "&4", B::Works},
        {ID_CONNECTIONS_5, "&5", B::Works},
        {ID_KONJOU_0, "&0", B::Works},
        {ID_KONJOU_0 + 1, "&1", B::Works},
        {ID_KONJOU_0 + 2, "&2", B::Works},
        {ID_KONJOU_0 + 3, "&3", B::Works},
        {ID_KONJOU_0 + 4, "&4", B::Works},
        {ID_KONJOU_5, "&5", B::Works},
        {ID_TOP_MOST, "常に手前に表示(&A)", B::Works},
        {ID_EXTRACT_OPTIONS, "抽出ｵﾌﾟｼｮﾝ...(&I)", B::Works},
        {ID_ENVIRONMENT, "動作環境...(&C)", B::Works},
        {ID_FILE_MOVE_SETTINGS, "ﾌｧｲﾙ移動設定...(&M)", B::Works},
        {ID_PROXY_SETTINGS, "Proxy環境...(&P)", B::Works},
        {ID_SHOW_DOWNLOAD_WINDOW, "ﾀﾞｳﾝﾛｰﾄﾞｳｨﾝﾄﾞｳ表示(&V)", B::OnlyBusy},
        {ID_HELP_CONTENTS, "目次(&C)", B::Works},
        {ID_ABOUT, "ｸﾚﾝ情報(&A)", B::Works, true},
    };
    return table;
}

const CommandInfo* FindCommand(int id) {
    for (const CommandInfo& info : CommandTable()) {
        if (info.id == id) {
            return &info;
        }
    }
    return nullptr;
}

const std::vector<std::pair<const char*, int>>& AcceleratorTable() {
    static const std::vector<std::pair<const char*, int>> table = {
        {"Ctrl+A", ID_SELECT_ALL},     {"Ctrl+C", ID_COPY},          {"Ctrl+E", ID_DOWNLOAD_START},
        {"Ctrl+F", ID_CONDITION_EDIT}, {"Ctrl+L", ID_CLEAR_ALL},     {"Ctrl+M", ID_CREATE_URLS},
        {"Ctrl+O", ID_FILE_LOAD},      {"Ctrl+Q", ID_DOWNLOAD_STOP}, {"Ctrl+S", ID_FILE_SAVE},
        {"Ctrl+V", ID_PASTE},          {"Del", ID_DELETE},           {"Ctrl+Ins", ID_COPY},
        {"Shift+Ins", ID_PASTE},       {"Ctrl+Z", ID_UNDO_DELETE},
    };
    return table;
}

CCommandSet::CCommandSet(QWidget* window) : QObject(window), window_(window) {
    for (const CommandInfo& info : CommandTable()) {
        actions_[info.id] = Make(info);
    }
    for (const auto& [keys, id] : AcceleratorTable()) {
        QAction* action = actions_.at(id);
        QList<QKeySequence> shortcuts = action->shortcuts();
        shortcuts.append(QKeySequence(QString::fromLatin1(keys)));
        action->setShortcuts(shortcuts);
    }
    // Radio groups: the marks follow the settings, set from the command handlers.
    auto group = [this](int first, int last) {
        auto* g = new QActionGroup(this);
        g->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
        for (int id = first; id <= last; ++id) {
            actions_.at(id)->setCheckable(true);
            g->addAction(actions_.at(id));
        }
    };
    group(ID_COMPLETION_NOTHING, ID_COMPLETION_SHUT_DOWN);
    group(ID_AUTOSAVE_ON, ID_AUTOSAVE_OFF);
    group(ID_CONNECTIONS_1, ID_CONNECTIONS_5);
    group(ID_KONJOU_0, ID_KONJOU_5);
    actions_.at(ID_TOP_MOST)->setCheckable(true);

    idleMenus_ = BuildMenus(false);
    busyMenus_ = BuildMenus(true);
    contextMenu_ = new QMenu(window_);
    FillMenu(contextMenu_, ContextItems(), 0, actions_);
}

CCommandSet::~CCommandSet() = default;

QAction* CCommandSet::Make(const CommandInfo& info) {
    auto* action = new QAction(QString::fromUtf8(info.caption), window_);
    action->setData(info.id);
    // The menu shows the key after the tab of the caption; the accelerators make it work.
    action->setShortcutContext(Qt::WindowShortcut);
    window_->addAction(action);
    int id = info.id;
    connect(action, &QAction::triggered, this, [this, id] { emit commandTriggered(id); });
    return action;
}

QAction* CCommandSet::Action(int id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

std::vector<QMenu*> CCommandSet::BuildMenus(bool busy) {
    std::vector<MenuItem> items = busy ? BusyMenu() : IdleMenu();
    std::vector<QMenu*> menus;
    size_t at = 0;
    while (at < items.size()) {
        const MenuItem& top = items[at++];
        auto* menu = new QMenu(QString::fromUtf8(top.popup), window_);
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
        bool enabled = busy ? info.busy != BusyRule::Refused && !info.grayedWhenBusy
                            : info.busy != BusyRule::OnlyBusy;
        actions_.at(info.id)->setEnabled(enabled);
    }
    // The undo item starts grayed with each menu, whatever the buffer holds.
    actions_.at(ID_UNDO_DELETE)->setEnabled(false);
}

void CCommandSet::SetUndoEnabled(bool enabled) {
    actions_.at(ID_UNDO_DELETE)->setEnabled(enabled && !busy_);
}

void CCommandSet::SetMarks(const CAppSettings& settings, const CSessionState& session) {
    for (int id = ID_CONNECTIONS_1; id <= ID_CONNECTIONS_5; ++id) {
        actions_.at(id)->setChecked(id - (ID_CONNECTIONS_1 - 1) == settings.connectionCount);
    }
    int completion = ID_COMPLETION_NOTHING;
    if (HangsUp(session.completionAction)) {
        completion =
            ShutsDown(session.completionAction) ? ID_COMPLETION_SHUT_DOWN : ID_COMPLETION_HANG_UP;
    }
    for (int id = ID_COMPLETION_NOTHING; id <= ID_COMPLETION_SHUT_DOWN; ++id) {
        actions_.at(id)->setChecked(id == completion);
    }
    actions_.at(ID_AUTOSAVE_ON)->setChecked(session.autosaveList);
    actions_.at(ID_AUTOSAVE_OFF)->setChecked(!session.autosaveList);
    for (int id = ID_KONJOU_0; id <= ID_KONJOU_5; ++id) {
        actions_.at(id)->setChecked(id - ID_KONJOU_0 == settings.konjouCount);
    }
    actions_.at(ID_TOP_MOST)->setChecked(settings.Has(EnvTopMost));
}

}  // namespace kuren
