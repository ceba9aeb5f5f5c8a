#pragma once

#include <QMetaType>
#include <QObject>
#include <map>
#include <utility>
#include <vector>

#include "mainwindow/command.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

#include "settings/app_settings.h"

namespace kuren {

struct CSessionState;

// What a command does while a run is on.
enum class BusyRule {
    Refused,   // returns at once without any effect
    Works,     // acts as while idle
    OnlyBusy,  // acts only while busy
};

// The setting the items of a radio group choose.
enum class CommandChoice { None, Connections, KonjouPasses, Completion, Autosave };

struct CommandInfo {
    Command command{};
    const char* caption = "";
    BusyRule busy = BusyRule::Refused;
    bool grayedWhenBusy = false;  // in the busy menu, though it would work
    CommandChoice choice = CommandChoice::None;
    int value = 0;  // what the item of a radio group sets
};

// Every menu command, in the order of the idle menu.
const std::vector<CommandInfo>& CommandTable();
const CommandInfo* FindCommand(Command command);

// The shortcuts of each command (the accelerator table), as key sequence texts.
const std::vector<std::pair<const char*, Command>>& AcceleratorTable();

// The value of the setting a radio group chooses, as its items stand for it.
int ChosenValue(const CAppSettings& settings, CommandChoice choice);

// What each action of the set carries: its command and, for an item of a radio group, the
// value it sets.
struct CommandItem {
    Command command{};
    int value = 0;
};
CommandItem ItemOf(const QAction& action);

// The window's commands: one QAction per command, shared by the menu bar (idle or busy form),
// the list's context menu and the shortcuts. Triggering one reports its command.
class CCommandSet : public QObject {
    Q_OBJECT
  public:
    // The actions are added to `window`, so their shortcuts work in either menu form.
    explicit CCommandSet(QWidget* window);
    ~CCommandSet() override;

    QAction* Action(Command command) const;
    // The value an item of a radio group sets, as its action carries it.
    int Value(Command command) const;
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
    void commandTriggered(Command command);

  private:
    QAction* Make(const CommandInfo& info);
    std::vector<QMenu*> BuildMenus(bool busy);

    QWidget* window_;
    std::map<Command, QAction*> actions_;
    std::vector<QMenu*> idleMenus_;
    std::vector<QMenu*> busyMenus_;
    QMenu* contextMenu_ = nullptr;
    bool busy_ = false;
};

}  // namespace kuren

Q_DECLARE_METATYPE(kuren::CommandItem)
