/*
 * A tree view set up as a flat list with multiple selection over the URL list, with dragging both
 * in and out. Incoming drags pass through TakeDrop, which refuses the view's own drags and
 * anything Accepts rejects, and chooses copy or link from Shift; dropEvent then emits textDropped
 * with the text from DroppedText. startDrag asks the list for the saved files of the selected
 * rows, offers them as local file URLs, and afterwards reports them to the list.
 */
#include "mainwindow/url_list_view.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

namespace kuren {

namespace {

constexpr int kStatusImageSize = 12;
// Narrow enough for the Referer column's default width.
constexpr int kMinimumColumnWidth = 8;

}  // namespace

CUrlListView::CUrlListView(CUrlList& list, QWidget* parent) : QTreeView(parent), list_(list) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The icon size matches the status images, which are drawn at whatever size the view asks for.
    setIconSize(QSize(kStatusImageSize, kStatusImageSize));
    setTextElideMode(Qt::ElideRight);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setAcceptDrops(true);
    // The scroll area hands drag events to its viewport, so it must accept drops too.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(kMinimumColumnWidth);
    // Fixed sections keep each visual column equal to the model's column of the same number.
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

RowSelection CUrlListView::SelectedRows() const {
    RowSelection rows;
    if (!selectionModel()) {
        return rows;
    }
    // The selection's ranges can overlap and come in any order: ranges 5..6 and 2..5 give 5, 6, 2,
    // 3, 4, 5, which sorting and unique turn into 2, 3, 4, 5, 6.
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows.push_back(row);
        }
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Expects ascending rows and groups each run of consecutive rows into one range spanning all
// columns: {1, 2, 3, 7} becomes 1..3 and 7..7. An empty list clears the selection.
void CUrlListView::SelectRows(const RowSelection& rows) {
    QItemSelection selection;
    int columns = model()->columnCount();
    size_t i = 0;
    while (i < rows.size()) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) {
            ++j;
        }
        selection.append(
            QItemSelectionRange(model()->index(rows[i], 0), model()->index(rows[j], columns - 1)));
        i = j + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

bool CUrlListView::Offers(const QMimeData* data) {
    return data != nullptr && (data->hasText() || data->hasUrls());
}

QString CUrlListView::DroppedText(const QMimeData* data) {
    // Plain text wins when both are offered. data must not be null; Offers checks for that, but
    // this function does not.
    if (data->hasText()) {
        return data->text();
    }
    QStringList lines;
    for (const QUrl& url : data->urls()) {
        lines << url.toString();
    }
    return lines.join(QLatin1Char('\n'));
}

bool CUrlListView::Accepts(const QMimeData* data) const {
    // Without a callback, every drop that Offers allows is accepted.
    return Offers(data) && (!dropsAccepted_ || dropsAccepted_());
}

void CUrlListView::dragEnterEvent(QDragEnterEvent* event) {
    // Entering uses the same rule as moving, so a refused drop shows the refusing cursor from the
    // moment it enters.
    dragMoveEvent(event);
}

bool CUrlListView::TakeDrop(QDropEvent* event) {
    // The view's own drags are refused, so rows dragged out cannot be dropped back into the list.
    if (event->source() == this || !Accepts(event->mimeData())) {
        event->ignore();
        return false;
    }
    // Shift adds at once (copy); otherwise the extraction dialog takes the text (link).
    bool direct = event->modifiers() & Qt::ShiftModifier;
    event->setDropAction(direct ? Qt::CopyAction : Qt::LinkAction);
    event->accept();
    return true;
}

void CUrlListView::dragMoveEvent(QDragMoveEvent* event) {
    TakeDrop(event);
}

void CUrlListView::dropEvent(QDropEvent* event) {
    if (TakeDrop(event)) {
        // Shift is read again at the moment of the drop, so the signal matches the action that was
        // just set.
        emit textDropped(DroppedText(event->mimeData()), event->modifiers() & Qt::ShiftModifier);
    }
}

// The supported actions passed in are ignored; copy and move are offered, with copy as the
// default.
void CUrlListView::startDrag(Qt::DropActions) {
    std::vector<DraggedFile> files = list_.FilesToDrag(SelectedRows());
    if (files.empty()) {
        return;
    }
    QList<QUrl> urls;
    for (const DraggedFile& file : files) {
        urls << QUrl::fromLocalFile(QString::fromStdString(file.path));
    }
    // The QDrag takes ownership of the MIME data, and the drag itself is parented to the view.
    auto* data = new QMimeData;
    data->setUrls(urls);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // exec returns only when the drag has ended; its result is not checked, so the list is told of
    // the files whatever the target did.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    // A file manager may have moved files away: their rows lose the saved-file column.
    list_.FilesDragged(files);
}

}  // namespace kuren
