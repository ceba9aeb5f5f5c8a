#pragma once

#include <memory>
#include <string>

#include "mainwindow/main_prompts.h"

class QWidget;

namespace kuren {

class CUrlList;
struct CAppSettings;

// The real prompts: message boxes titled "ｸﾚﾝ" and the program's dialogs, over `parent`. The
// extraction options and history the user confirmed are kept in the settings and saved to
// `settingsPath`; the completion report counts the rows of `list`.
std::unique_ptr<IMainPrompts> MakeMessageBoxPrompts(QWidget* parent, CAppSettings& settings,
                                                    std::string settingsPath, const CUrlList& list);

}  // namespace kuren
