/*
 * Shows CUrlList to Qt views as a six-column table without copying any rows. The constructor
 * registers the model as the list's observer and the destructor removes it. Insert, remove,
 * reorder and reset notices become Qt's begin/end pairs, and each first flushes any pending change
 * range, so dataChanged always names rows in the numbering that was valid when they changed.
 * RowsChanged only widens one dirty range and starts a zero-interval single-shot timer, so all the
 * changes made in one turn of the event loop end in a single dataChanged from FlushChanges.
 */
#include "mainwindow/url_list_model.h"

#include <algorithm>

#include "dialogs/status_words.h"
#include "mainwindow/svg_icon.h"

namespace kuren {

namespace {

// Header texts in column order; the first four are marked for translation, and the last two are
// not marked, so they show as written.
constexpr const char* kHeaders[kColumnCount] = {
    QT_TRANSLATE_NOOP("kuren::CUrlListModel", "状態"),
    QT_TRANSLATE_NOOP("kuren::CUrlListModel", "時間"),
    QT_TRANSLATE_NOOP("kuren::CUrlListModel", "ﾀﾞｳﾝﾛｰﾄﾞﾌｧｲﾙ"),
    QT_TRANSLATE_NOOP("kuren::CUrlListModel", "URL簡易表示"),
    "URL",
    "Referer"};
// The URL column is wide enough to read a URL at a first start.
constexpr int kDefaultWidths[kColumnCount] = {45, 45, 45, 60, 320, 20};

}  // namespace

CUrlListModel::CUrlListModel(CUrlList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {
    // Drawn at the screen's pixel ratio and kept readable on the list's background.
    for (int state = 0; state < static_cast<int>(statusImages_.size()); ++state) {
        // The image for list state N is :/status/stateN.svg, drawn readable on the view's Base
        // colour.
        statusImages_[static_cast<size_t>(state)] =
            SvgIcon(QStringLiteral(":/status/state%1.svg").arg(state), QPalette::Base);
    }
    flushTimer_.setSingleShot(true);
    // An interval of 0 makes the timer fire once, as soon as control returns to the event loop.
    flushTimer_.setInterval(0);
    connect(&flushTimer_, &QTimer::timeout, this, &CUrlListModel::FlushChanges);
    // Registration comes after the timer is connected, so the first RowsChanged can already start
    // it.
    list_.SetObserver(this);
}

CUrlListModel::~CUrlListModel() {
    // Unregistering keeps the list from calling into a destroyed model.
    list_.SetObserver(nullptr);
}

int CUrlListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : list_.RowCount();
}

int CUrlListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant CUrlListModel::data(const QModelIndex& index, int role) const {
    // A row at or past the list's current count yields no data instead of reading outside the
    // list.
    if (!index.isValid() || index.row() >= list_.RowCount()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        const UrlColumn column = ColumnAt(index.column());
        if (column == UrlColumn::Status) {
            return ShownStatusText(list_.Text(index.row(), column));
        }
        return QString::fromStdString(list_.Text(index.row(), column));
    }
    if (role == Qt::DecorationRole && ColumnAt(index.column()) == UrlColumn::Status) {
        const int state = static_cast<int>(list_.GetState(index.row()));
        // A state outside the five loaded images gets no decoration.
        if (state >= 0 && state < static_cast<int>(statusImages_.size())) {
            return statusImages_[static_cast<size_t>(state)];
        }
    }
    return {};
}

QVariant CUrlListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < kColumnCount) {
        return HeaderText(section);
    }
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole) {
        // The left alignment applies to every horizontal section, including sections out of range.
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CUrlListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Rows can be dragged out (their saved files), never into another place of the list.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

QString CUrlListModel::HeaderText(int column) {
    // column must lie in 0..kColumnCount-1; unlike headerData, no range check is made here.
    return tr(kHeaders[column]);
}

int CUrlListModel::DefaultColumnWidth(int column) {
    return kDefaultWidths[column];
}

void CUrlListModel::FlushChanges() {
    // Stopping the timer means a direct call is not followed by a second, empty flush.
    flushTimer_.stop();
    if (dirtyFirst_ < 0) {
        return;
    }
    int first = dirtyFirst_;
    // Clamped to the current last row: with a dirty range 3..9 and 6 rows, 3..5 is reported; with
    // no rows, last is -1 and nothing is sent.
    int last = std::min(dirtyLast_, list_.RowCount() - 1);
    // The range is cleared before emitting, so a slot that changes rows starts a fresh range
    // instead of being lost.
    dirtyFirst_ = dirtyLast_ = -1;
    if (first <= last) {
        ++dataChangedCount_;
        emit dataChanged(index(first, 0), index(last, kColumnCount - 1));
    }
}

void CUrlListModel::RowsAboutToBeInserted(int first, int last) {
    // The pending range is reported before the numbering shifts, while its row numbers are still
    // right.
    FlushChanges();
    beginInsertRows({}, first, last);
}

void CUrlListModel::RowsInserted() {
    endInsertRows();
}

void CUrlListModel::RowsAboutToBeRemoved(int first, int last) {
    FlushChanges();
    beginRemoveRows({}, first, last);
}

void CUrlListModel::RowsRemoved() {
    endRemoveRows();
}

void CUrlListModel::RowsChanged(int first, int last) {
    // The first change opens the range and starts the timer; later ones only widen it. For
    // example, rows 5..5 and then 2..3 give 2..5, one signal that also covers the unchanged row 4.
    if (dirtyFirst_ < 0) {
        dirtyFirst_ = first;
        dirtyLast_ = last;
        flushTimer_.start();
    } else {
        dirtyFirst_ = std::min(dirtyFirst_, first);
        dirtyLast_ = std::max(dirtyLast_, last);
    }
}

void CUrlListModel::RowsAboutToBeReordered() {
    // Pending changes go out under the old order, before persistent indices are remapped.
    FlushChanges();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CUrlListModel::RowsReordered(const std::vector<int>& oldIndexOfNew) {
    // Inverts the permutation: oldIndexOfNew {2, 0, 1} gives newIndexOfOld {1, 2, 0}, so old row 0
    // is now row 1. oldIndexOfNew must be a permutation of 0..n-1.
    std::vector<int> newIndexOfOld(oldIndexOfNew.size());
    for (size_t i = 0; i < oldIndexOfNew.size(); ++i) {
        newIndexOfOld[static_cast<size_t>(oldIndexOfNew[i])] = static_cast<int>(i);
    }
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old : from) {
        int row = old.row();
        // Persistent indices, such as the selection and the current row, follow their rows to the
        // new places; any that fall outside the row range become invalid.
        if (row >= 0 && row < static_cast<int>(newIndexOfOld.size())) {
            to.append(index(newIndexOfOld[static_cast<size_t>(row)], old.column()));
        } else {
            to.append(QModelIndex());
        }
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CUrlListModel::AboutToReset() {
    // Pending changes are dropped, because after a reset views read every row again.
    dirtyFirst_ = dirtyLast_ = -1;
    flushTimer_.stop();
    beginResetModel();
}

void CUrlListModel::ResetDone() {
    endResetModel();
}

void CUrlListModel::UndoAvailabilityChanged(bool available) {
    // Passes the list's notice on as a Qt signal so widgets can connect to it.
    emit undoAvailabilityChanged(available);
}

}  // namespace kuren
