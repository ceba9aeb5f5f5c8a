#pragma once

#include <memory>
#include <string>

#include "mainwindow/main_prompts.h"

class QWidget;

namespace kuren {

class CUrlList;
struct CAppSettings;
struct CSessionState;

// The real prompts: message boxes titled "ｸﾚﾝ" and the program's dialogs, over `parent`. The
// extraction options the user confirmed are saved to `settingsPath`, the extraction history is
// kept in the session; the completion report counts the rows of `list`.
std::unique_ptr<IMainPrompts> MakeMessageBoxPrompts(QWidget* parent, const CAppSettings& settings,
                                                    CSessionState& session,
                                                    std::string settingsPath, const CUrlList& list);

}  // namespace kuren
