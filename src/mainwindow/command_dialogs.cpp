/*
 * Implements the window's dialog seam with the program's Qt dialogs. Each method builds its dialog
 * modal over the stored parent and runs it with exec. It returns the dialog's values only when the
 * dialog was accepted, and the three settings editors share one template that also hands over the
 * saver. OpenInDesktop is the one asynchronous path: it starts xdg-open and reports failure from
 * the process's signals, and falls back to QDesktopServices when xdg-open is not on the path.
 */
#include "mainwindow/command_dialogs.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

#include "dialogs/about_dialog.h"
#include "dialogs/condition_edit_dialog.h"
#include "dialogs/environment_dialog.h"
#include "dialogs/file_move_dialog.h"
#include "dialogs/list_file_dialogs.h"
#include "dialogs/proxy_dialog.h"
#include "dialogs/referer_dialog.h"
#include "dialogs/url_create_dialog.h"

namespace kuren {

namespace {

// A settings dialog's changed copy after it was saved.
template <typename Dialog>
std::optional<CAppSettings> EditSettings(QWidget* parent, const CAppSettings& settings,
                                         const SettingsSaver& save) {
    // Dialog must be constructible from the settings and a parent and provide SetSaver and
    // Settings; a cancel gives nullopt, and the returned copy is read from the accepted dialog.
    Dialog dialog(settings, parent);
    dialog.SetSaver(save);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Settings();
}

// Holds only the parent widget, which it does not own; every dialog lives on the stack of the call
// that shows it.
class CCommandDialogs final : public ICommandDialogs {
  public:
    explicit CCommandDialogs(QWidget* parent) : parent_(parent) {}

    std::optional<CAppSettings> EditEnvironment(const CAppSettings& settings,
                                                const SettingsSaver& save) override {
        return EditSettings<CEnvironmentDialog>(parent_, settings, save);
    }
    std::optional<CAppSettings> EditProxy(const CAppSettings& settings,
                                          const SettingsSaver& save) override {
        return EditSettings<CProxyDialog>(parent_, settings, save);
    }
    std::optional<CAppSettings> EditFileMove(const CAppSettings& settings,
                                             const SettingsSaver& save) override {
        return EditSettings<CFileMoveDialog>(parent_, settings, save);
    }
    std::optional<ConditionEditValues> EditCondition() override {
        CConditionEditDialog dialog(parent_);
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        return dialog.Values();
    }
    std::optional<std::string> EditReferer(const std::string& clipboardText) override {
        CRefererDialog dialog(clipboardText, parent_);
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        return dialog.Text();
    }
    std::optional<UrlCreation> CreateUrls(const UrlGeneratorMemory& remembered,
                                          const std::string& clipboardText,
                                          IRangeProber& prober) override {
        CUrlCreateDialog dialog(remembered, clipboardText, &prober, parent_);
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        // Both the URLs and the remembered digit count and range are read after exec, from the
        // accepted dialog.
        return UrlCreation{dialog.Urls(), dialog.Remembered()};
    }
    std::vector<std::string> ChooseListFilesToLoad() override {
        std::vector<std::string> paths;
        // Each QString path becomes a std::string through toStdString; an empty list means the
        // user cancelled.
        for (const QString& path : ChooseListFilesToOpen(parent_)) {
            paths.push_back(path.toStdString());
        }
        return paths;
    }
    std::string ChooseListFileToSave() override {
        return kuren::ChooseListFileToSave(parent_).toStdString();
    }
    void ShowAbout() override {
        CAboutDialog dialog(parent_);
        dialog.exec();
    }
    void OpenInDesktop(const std::string& path, std::function<void()> onFailure) override {
        const QString target = QString::fromStdString(path);
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        // Without xdg-open, QDesktopServices opens the path, and the failure callback runs at
        // once, inside this call, when it reports false.
        if (opener.isEmpty()) {
            if (!QDesktopServices::openUrl(QUrl::fromLocalFile(target)) && onFailure) {
                onFailure();
            }
            return;
        }
        // xdg-open is started even when no program handles the file; only its exit code says
        // so. It may also wait for a browser it started, so it is watched, not waited for.
        auto* process = new QProcess(parent_);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        // Shared so that both signal handlers reach the same callback, which stays alive as long
        // as either connection holds it.
        auto failed = std::make_shared<std::function<void()>>(std::move(onFailure));
        // The process is the context object, so both connections end when it is deleted.
        QObject::connect(process, &QProcess::finished, process,
                         [process, failed](int code, QProcess::ExitStatus status) {
                             // A kill at the window's end is no failure to report.
                             if (status == QProcess::NormalExit && code != 0 && *failed) {
                                 (*failed)();
                             }
                             process->deleteLater();
                         });
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [process, failed](QProcess::ProcessError error) {
                             // A process that fails to start emits no finished, so this is its
                             // only cleanup; other errors are followed by finished, which reports
                             // and deletes.
                             if (error == QProcess::FailedToStart) {
                                 if (*failed) {
                                     (*failed)();
                                 }
                                 process->deleteLater();
                             }
                         });
        process->start(opener, {target});
    }

  private:
    QWidget* parent_;
};

}  // namespace

// The caller owns the result; `parent` must outlive it, as the dialogs and the started processes
// hang off it.
std::unique_ptr<ICommandDialogs> MakeCommandDialogs(QWidget* parent) {
    return std::make_unique<CCommandDialogs>(parent);
}

}  // namespace kuren
