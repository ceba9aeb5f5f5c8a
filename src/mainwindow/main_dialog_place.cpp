// Where the main window opens and what it remembers of its place and columns.
#include <QHeaderView>
#include <QMenuBar>
#include <QStyle>

#include "engine/window/screen_places.h"
#include "mainwindow/main_dialog.h"
#include "mainwindow/url_list_model.h"
#include "mainwindow/url_list_view.h"
#include "settings/ini_section.h"

namespace kuren {
namespace {

// Rows a first start shows, and the room a row takes beyond its line of text.
constexpr int kPreferredRows = 16;
constexpr int kRowPadding = 4;

}  // namespace

// Width is the columns' sum plus the scroll bar and both frame sides. Height stacks the menu bar,
// the status strip, the header, the rows, the scroll bar, the frame and the exit row. With a
// 14-pixel font the rows take 16 × (14 + 4) = 288.
PlaceSize CMainDialog::PreferredSize() const {
    const int frame = 2 * view_->frameWidth();
    const int scrollBar = view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_);
    int columns = 0;
    for (int column = 0; column < kColumnCount; ++column) {
        columns += view_->header()->sectionSize(column);
    }
    const int rows = kPreferredRows * (view_->fontMetrics().height() + kRowPadding);
    const int list = view_->header()->sizeHint().height() + rows + scrollBar + frame;
    return {columns + scrollBar + frame,
            menuBar()->sizeHint().height() + statusHeight_ + list + exitHeight_};
}

void CMainDialog::RestorePlacement() {
    // The place that was read is kept so that SavePlacement can write it back unchanged where
    // positions are unknown.
    savedPlace_ = ReadWindowPlace(CIniSection(context_.settingsPath, "WINDOW"));
    MoveTo(*this,
           ChooseWindowPlace(savedPlace_, CurrentScreens(),
                             {templateSize_.width(), templateSize_.height()}, PreferredSize()));
}

void CMainDialog::SavePlacement() {
    const CIniSection window(context_.settingsPath, "WINDOW");
    // A minimized window's place is not written, but the column widths still are, as LISTCOL0
    // onward.
    if (!isMinimized()) {
        WriteWindowPlace(window,
                         PlaceToSave(PlaceOf(*this), savedPlace_, CurrentScreens().positionsKnown));
    }
    for (int column = 0; column < kColumnCount; ++column) {
        window.WriteInt("LISTCOL" + std::to_string(column), view_->header()->sectionSize(column));
    }
}

}  // namespace kuren
