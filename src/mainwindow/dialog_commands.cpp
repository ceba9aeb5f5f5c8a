/*
 * Runs the main window's commands that open a dialog, a file or the desktop, reaching the list,
 * settings, prompts and selection through the IMainWindow port. Execute first sorts a command into
 * refused-while-busy, always-allowed or not handled here, then dispatches it to one private
 * handler. The dialogs come from ICommandDialogs, either injected or made here, so every handler
 * works the same against a test double. The message and refusal helpers at the top are free
 * functions the header exports alongside the class.
 */
#include "mainwindow/dialog_commands.h"

#include <QClipboard>
#include <QGuiApplication>

#include "dialogs/core_texts.h"
#include "dialogs/file_notices.h"
#include "mainwindow/main_prompts.h"
#include "mainwindow/main_window_port.h"
#include "mainwindow/range_prober.h"
#include "mainwindow/wait_cursor.h"
#include "urllist/list_files.h"

namespace kuren {

namespace {

// Shorter than this, the folder is a root ("C:\" of old, "/" here) or right below one.
constexpr size_t kMinSweptFolderLength = 4;
constexpr const char* kHelpName = "zedireva.htm";

// Both URL creation and the Referer dialog start from this text, read at the moment the dialog
// opens.
std::string ClipboardText() {
    return QGuiApplication::clipboard()->text().toStdString();
}

}  // namespace

// Checks run in order, so the first failing rule names the refusal: unset, then not absolute or
// holding a parent step in either slash form, then too short.
std::string EmptyFolderRemovalRefusal(const std::string& storageFolder) {
    if (storageFolder.empty()) {
        return kNoStorageFolderSet;
    }
    // Any "/.." or "\\.." anywhere counts, so "/data/../x" is refused as relative even though it
    // begins with a slash.
    if (storageFolder.front() != '/' || storageFolder.find("/..") != std::string::npos ||
        storageFolder.find("\\..") != std::string::npos) {
        return kRelativeStorageFolder;
    }
    if (storageFolder.size() < kMinSweptFolderLength) {
        return kStorageFolderAtRoot;
    }
    return {};
}

std::string HelpNotOpenedMessage(const std::string& page) {
    return TrArgs(
        KUREN_TRANSLATE_NOOP(
            "kuren",
            "ヘルプを開くブラウザが見つかりません。ブラウザで次のファイルを開いてください:\n%1"),
        {page});
}

std::string FolderNotOpenedMessage(const std::string& folder) {
    return TrArgs(KUREN_TRANSLATE_NOOP(
                      "kuren", "フォルダを開くプログラムが見つかりません。フォルダの場所:\n%1"),
                  {folder});
}

std::string EmptyFolderRemovalQuestion(const std::string& storageFolder) {
    return TrArgs(
        KUREN_TRANSLATE_NOOP(
            "kuren", "格納フォルダ\"%1\"内の空フォルダの削除を行います。\r\nよろしいですか？"),
        {storageFolder});
}

// With no injected dialogs, the program's own are made here; ownDialogs_ keeps them alive and
// dialogs_ always points at whichever set is in use.
CDialogCommands::CDialogCommands(IMainWindow& window, ICommandDialogs* dialogs)
    : window_(window), dialogs_(dialogs) {
    if (dialogs_ == nullptr) {
        ownDialogs_ = MakeCommandDialogs(window_.Widget());
        dialogs_ = ownDialogs_.get();
    }
}

CDialogCommands::~CDialogCommands() = default;

// Returns true for every command handled here, including one skipped because a run is on; false
// only lets the caller try another handler.
bool CDialogCommands::Execute(Command command) {
    switch (command) {
        case Command::Environment:
        case Command::ProxySettings:
        case Command::FileMoveSettings:
        case Command::ConditionEdit:
        case Command::CreateUrls:
        case Command::FileLoad:
        case Command::FileSave:
        case Command::DeleteSavedFiles:
        case Command::RemoveEmptyFolders:
            // None of these may change the settings or the rows under a run.
            if (window_.Busy()) {
                return true;
            }
            break;
        case Command::SetReferer:
        case Command::Explore:
        case Command::HelpContents:
        case Command::About:
            break;
        default:
            return false;
    }
    switch (command) {
        case Command::Environment:
        case Command::ProxySettings:
        case Command::FileMoveSettings:
            EditSettings(command);
            break;
        case Command::ConditionEdit:
            EditCondition();
            break;
        case Command::CreateUrls:
            CreateUrls();
            break;
        case Command::FileLoad:
            LoadListFiles();
            break;
        case Command::FileSave:
            SaveListFile();
            break;
        case Command::DeleteSavedFiles:
            DeleteSavedFiles();
            break;
        case Command::RemoveEmptyFolders:
            RemoveEmptyFolders();
            break;
        case Command::SetReferer:
            EditReferer();
            break;
        case Command::Explore:
            // The lambda keeps its own copy of the folder and a reference to the prompts, which
            // the window outlives.
            if (const std::string& folder = window_.Context().settings.storageFolder;
                !folder.empty()) {
                dialogs_->OpenInDesktop(folder, [&prompts = window_.Prompts(), folder] {
                    prompts.Message(FolderNotOpenedMessage(folder), PromptIcon::Exclamation);
                });
            }
            break;
        case Command::HelpContents:
            OpenHelp();
            break;
        case Command::About:
            dialogs_->ShowAbout();
            break;
        default:
            break;
    }
    return true;
}

// Receives Environment, ProxySettings or FileMoveSettings; any other command falls to the
// file-move dialog.
void CDialogCommands::EditSettings(Command command) {
    MainDialogContext& context = window_.Context();
    // Saved from the dialog, which stays open while the file cannot be written.
    const SettingsSaver save = [&context](const CAppSettings& changed) {
        return changed.Save(context.settingsPath);
    };
    std::optional<CAppSettings> changed =
        command == Command::Environment     ? dialogs_->EditEnvironment(context.settings, save)
        : command == Command::ProxySettings ? dialogs_->EditProxy(context.settings, save)
                                            : dialogs_->EditFileMove(context.settings, save);
    if (changed) {
        context.settings = std::move(*changed);
    }
}

void CDialogCommands::EditCondition() {
    std::optional<ConditionEditValues> values = dialogs_->EditCondition();
    if (!values) {
        return;
    }
    CUrlList& list = window_.List();
    // The second argument is true for a Lacks condition, so rows that do not hold the text are
    // chosen instead.
    window_.Select(
        list.SelectByText(values->text, values->condition == ConditionEditValues::Lacks));
    if (values->action == ConditionEditValues::Select) {
        window_.FocusList();
        return;
    }
    // Only deletion gets the wait cursor; a plain selection returns above with the list focused.
    CWaitCursor wait;
    list.DeleteSelected(window_.Selection());
}

void CDialogCommands::EditReferer() {
    std::optional<std::string> referer = dialogs_->EditReferer(ClipboardText());
    if (referer) {
        window_.List().SetReferer(window_.Selection(), *referer);
    }
}

void CDialogCommands::CreateUrls() {
    UrlGeneratorMemory& remembered = window_.Context().session.generator;
    // The probe asks with the settings of now; it ends with the dialog.
    const std::unique_ptr<IRangeProber> prober = MakeRangeProber(window_.Context().settings);
    std::optional<UrlCreation> created = dialogs_->CreateUrls(remembered, ClipboardText(), *prober);
    if (!created) {
        return;
    }
    // The generator's memory is updated only when the dialog is accepted.
    remembered = created->remembered;
    CWaitCursor wait;
    CUrlList& list = window_.List();
    for (const std::string& url : created->urls) {
        list.AddUrl(url);  // a URL the list refuses is left out
    }
}

void CDialogCommands::LoadListFiles() {
    std::vector<std::string> paths = dialogs_->ChooseListFilesToLoad();
    if (paths.empty()) {
        return;
    }
    LoadListResult result;
    {
        CWaitCursor wait;
        CUrlListBatch batch(window_.List());
        result = kuren::LoadListFiles(window_.List(), paths);
    }
    if (!result.incomplete.empty()) {
        window_.SetStatusText(ListFilesLoadNote(result.incomplete));
    }
    if (!result.message.empty()) {
        window_.Prompts().Message(result.message, PromptIcon::Exclamation);
    }
}

void CDialogCommands::SaveListFile() {
    // An empty list asks for no file at all.
    if (window_.List().RowCount() == 0) {
        return;
    }
    std::string path = dialogs_->ChooseListFileToSave();
    if (path.empty()) {
        return;
    }
    FileWriteResult saved;
    {
        CWaitCursor wait;
        saved = kuren::SaveListFile(window_.List(), path);
    }
    if (!saved) {
        window_.Prompts().Message(ListFileSaveFailedText(saved), PromptIcon::Exclamation);
    }
}

void CDialogCommands::DeleteSavedFiles() {
    if (!window_.Prompts().AskYesNo(kAskDeleteSavedFiles, PromptIcon::Exclamation)) {
        return;
    }
    DeleteFilesResult result;
    {
        CWaitCursor wait;
        result = window_.List().DeleteSavedFiles(window_.Selection());
    }
    if (!result.message.empty()) {
        // A failed deletion shows a stop icon; a message from a full success is informational.
        window_.Prompts().Message(result.message,
                                  result.failed() ? PromptIcon::Stop : PromptIcon::Information);
    }
}

void CDialogCommands::RemoveEmptyFolders() {
    MainDialogContext& context = window_.Context();
    // Copied, so the check, the question and the removal all use the same path.
    const std::string folder = context.settings.storageFolder;
    std::string refusal = EmptyFolderRemovalRefusal(folder);
    if (!refusal.empty()) {
        window_.Prompts().Message(refusal, PromptIcon::Stop);
        return;
    }
    if (!window_.Prompts().AskYesNo(EmptyFolderRemovalQuestion(folder), PromptIcon::Exclamation)) {
        return;
    }
    // Without a removal callback nothing is removed, yet the closing message is still shown.
    if (context.removeEmptyFolders) {
        CWaitCursor wait;
        context.removeEmptyFolders(folder);
    }
    window_.Prompts().Message(kFoldersTidied, PromptIcon::None);
}

void CDialogCommands::OpenHelp() {
    const MainDialogContext& context = window_.Context();
    std::string page =
        context.findHelpPage ? context.findHelpPage() : context.workingFolder + "/" + kHelpName;
    if (page.empty()) {
        window_.Prompts().Message(kHelpPageMissing, PromptIcon::Exclamation);
        return;
    }
    dialogs_->OpenInDesktop(page, [&prompts = window_.Prompts(), page] {
        prompts.Message(HelpNotOpenedMessage(page), PromptIcon::Exclamation);
    });
}

}  // namespace kuren
