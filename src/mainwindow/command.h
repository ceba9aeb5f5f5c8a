#pragma once

namespace kuren {

// The main window's commands: the menu items, their shortcuts and the round buttons. Nothing
// outside the process sees them; the one number that does (the hand-over of a later start) is
// no command of the menus.
enum class Command {
    // ﾌｧｲﾙ
    FileLoad,
    FileSave,
    Explore,
    RemoveEmptyFolders,
    DeleteSavedFiles,
    DownloadStart,  // also the start button
    DownloadStop,
    Exit,  // also the exit button, which asks to stop while a run is on
    // 編集
    UndoDelete,
    Copy,
    Delete,
    ClearAll,
    RemoveDuplicates,
    SelectAll,
    ConditionEdit,
    // URL
    ExtractManual,
    Paste,  // also the clipboard button
    CreateUrls,
    ShuffleSort,
    SetReferer,
    EnableRows,
    DisableRows,
    // 一時設定: what happens after a complete run, and the autosave of the list
    CompletionNothing,
    CompletionHangUp,
    CompletionShutDown,
    AutosaveOn,
    AutosaveOff,
    // 設定: connections of a run, further passes (根性ﾙｰﾌﾟ) over failed rows
    Connections1,
    Connections2,
    Connections3,
    Connections4,
    Connections5,
    Konjou0,
    Konjou1,
    Konjou2,
    Konjou3,
    Konjou4,
    Konjou5,
    TopMost,
    ExtractOptions,
    Environment,
    FileMoveSettings,
    ProxySettings,
    // ｳｨﾝﾄﾞｳ
    ShowDownloadWindow,
    // ﾍﾙﾌﾟ
    HelpContents,
    About,
};

}  // namespace kuren
