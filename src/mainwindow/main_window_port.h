#pragma once

#include <string>

#include "mainwindow/command.h"
#include "mainwindow/main_dialog_context.h"
#include "urllist/url_list.h"

class QWidget;

namespace kuren {

class IMainPrompts;

// The main window as the helpers it owns (the run control and the dialog commands) see it: what
// they read, and the few changes of its look that a run or a command makes.
class IMainWindow {
  public:
    // The parent of dialogs and of the download window, and the receiver of a run's events.
    virtual QWidget* Widget() = 0;
    virtual MainDialogContext& Context() = 0;
    virtual CUrlList& List() = 0;
    virtual IMainPrompts& Prompts() = 0;
    virtual bool Busy() const = 0;

    // The selected rows, ascending.
    virtual RowSelection Selection() const = 0;
    virtual void Select(const RowSelection& rows) = 0;
    virtual void FocusList() = 0;

    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // The buttons, menus and exit icon of a run, or those of idle.
    virtual void SetBusyLook(bool busy) = 0;
    // After a run: drops are taken again and the status strip says so.
    virtual void ShowReadyForDrops() = 0;
    // The menu marks follow the settings.
    virtual void SetMarks() = 0;
    // Takes in the hand-over files left by later starts.
    virtual void TakeHandoversNow() = 0;
    // Runs the command from the event loop, once the current handler has returned.
    virtual void QueueCommand(Command command) = 0;
    // A download run has ended cleanly: the list goes to the autosave and the run's journal
    // is removed.
    virtual void SaveListAfterRun() = 0;

  protected:
    ~IMainWindow() = default;
};

}  // namespace kuren
