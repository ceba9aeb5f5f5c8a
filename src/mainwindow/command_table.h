#pragma once

#include <QObject>
#include <map>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace kuren {

struct CAppSettings;
struct CSessionState;

// Commands of the main window; the numbers are fixed.
enum MainCommand : int {
    ID_OK = 1,                        // exit button, "終了(&X)"
    ID_START_BUTTON = 1000,           // same as ID_DOWNLOAD_START
    ID_CLIPBOARD_BUTTON = 1012,       // same as ID_PASTE
    ID_CLEAR_ALL = 32772,             // "ｵｰﾙｸﾘｱ(&L)"
    ID_COPY = 32774,                  // "ｺﾋﾟｰ(&C)"
    ID_UNDO_DELETE = 32776,           // "最後の削除分を戻す(&U)"
    ID_DELETE = 32777,                // "削除(&D)"
    ID_REMOVE_DUPLICATES = 32778,     // "重複を削除(&T)"
    ID_FILE_SAVE = 32779,             // "ﾌｧｲﾙに保存...(&S)"
    ID_FILE_LOAD = 32780,             // "ﾌｧｲﾙ追加読み込み...(&O)"
    ID_CREATE_URLS = 32782,           // "作成...(&M)"
    ID_ENVIRONMENT = 32784,           // "動作環境...(&C)"
    ID_AUTOSAVE_ON = 32787,           // "自動保存する(&T)"
    ID_AUTOSAVE_OFF = 32788,          // "自動保存しない(&F)"
    ID_PASTE = 32790,                 // "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから追加(&P)"
    ID_DOWNLOAD_START = 32791,        // "ﾀﾞｳﾝﾛｰﾄﾞ開始(&G)"
    ID_DOWNLOAD_STOP = 32792,         // "ﾀﾞｳﾝﾛｰﾄﾞ中止(&Q)"
    ID_HELP_CONTENTS = 32793,         // "目次(&C)"
    ID_ABOUT = 32794,                 // "ｸﾚﾝ情報(&A)"
    ID_EXTRACT_OPTIONS = 32795,       // "抽出ｵﾌﾟｼｮﾝ...(&I)"
    ID_PROXY_SETTINGS = 32799,        // "Proxy環境...(&P)"
    ID_DISABLE_ROWS = 32801,          // "無効にする(&O)"
    ID_ENABLE_ROWS = 32803,           // "有効にする(&E)"
    ID_CONDITION_EDIT = 32808,        // "条件編集...(&T)"
    ID_EXPLORE = 32809,               // "ｴｸｽﾌﾟﾛｰﾗ(&E)"
    ID_SHUFFLE_SORT = 32810,          // "ｼｬｯﾌﾙｿｰﾄ(&S)"
    ID_SET_REFERER = 32811,           // "Referer設定...(&R)"
    ID_REMOVE_EMPTY_FOLDERS = 32812,  // "空ﾌｫﾙﾀﾞの削除(&M)"
    ID_EXTRACT_MANUAL = 32813,        // "抽出手動実行・履歴...(H)"
    ID_DELETE_SAVED_FILES = 32818,    // "削除(&D)" of "ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ(&W)"
    ID_SELECT_ALL = 32821,            // "すべて選択(&A)"
    ID_TOP_MOST = 32822,              // "常に手前に表示(&A)"
    ID_FILE_MOVE_SETTINGS = 32823,    // "ﾌｧｲﾙ移動設定...(&M)"
    ID_SHOW_DOWNLOAD_WINDOW = 32824,  // "ﾀﾞｳﾝﾛｰﾄﾞｳｨﾝﾄﾞｳ表示(&V)"
    ID_COMPLETION_NOTHING = 32841,    // "何もしない(&N)"
    ID_COMPLETION_HANG_UP = 32842,    // "切断のみ(&D)"
    ID_COMPLETION_SHUT_DOWN = 32843,  // "切断とｼｬｯﾄﾀﾞｳﾝ(&S)"
    ID_CONNECTIONS_1 = 32861,         // "&1" .. "&5": 32861-32865
    ID_CONNECTIONS_5 = 32865,
    ID_KONJOU_0 = 32870,  // "&0" .. "&5": 32870-32875
    ID_KONJOU_5 = 32875,
};

// What a command does while a run is on.
enum class BusyRule {
    Refused,   // returns at once without any effect
    Works,     // acts as while idle
    OnlyBusy,  // acts only while busy
};

struct CommandInfo {
    int id = 0;
    const char* caption = "";
    BusyRule busy = BusyRule::Refused;
    bool grayedWhenBusy = false;  // in the busy menu, though it would work
};

// Every menu command, in the order of the idle menu.
const std::vector<CommandInfo>& CommandTable();
const CommandInfo* FindCommand(int id);

// The shortcuts of each command (the accelerator table), as key sequence texts.
const std::vector<std::pair<const char*, int>>& AcceleratorTable();

// The window's commands: one QAction per id, shared by the menu bar (idle or busy form), the
// list's context menu and the shortcuts. Triggering one reports its id.
class CCommandSet : public QObject {
    Q_OBJECT
  public:
    // The actions are added to `window`, so their shortcuts work in either menu form.
    explicit CCommandSet(QWidget* window);
    ~CCommandSet() override;

    QAction* Action(int id) const;
    // Replaces the menus of `bar` by the idle or the busy form and sets the enabling.
    void ShowMenus(QMenuBar* bar, bool busy);
    QMenu* ContextMenu() const { return contextMenu_; }
    // The marks of the radio groups and the always-on-top switch.
    void SetMarks(const CAppSettings& settings, const CSessionState& session);
    void SetUndoEnabled(bool enabled);
    bool Busy() const { return busy_; }
    // The top-level menus of the form shown, for a look from tests.
    const std::vector<QMenu*>& Menus(bool busy) const { return busy ? busyMenus_ : idleMenus_; }

  signals:
    void commandTriggered(int id);

  private:
    QAction* Make(const CommandInfo& info);
    QMenu* BuildPopup(QWidget* parent, const char* title, const int* items, size_t count);
    std::vector<QMenu*> BuildMenus(bool busy);

    QWidget* window_;
    std::map<int, QAction*> actions_;
    std::vector<QMenu*> idleMenus_;
    std::vector<QMenu*> busyMenus_;
    QMenu* contextMenu_ = nullptr;
    bool busy_ = false;
};

}  // namespace kuren
