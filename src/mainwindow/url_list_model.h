#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QTimer>
#include <array>

#include "urllist/url_list.h"

namespace kuren {

// The row store as the list view sees it: no copy of the rows, texts converted on demand, the
// row's state as its status image. Changes of texts and states are gathered into one dirty
// range and reported by one dataChanged when the event loop next runs.
class CUrlListModel final : public QAbstractTableModel, public IUrlListObserver {
    Q_OBJECT
  public:
    explicit CUrlListModel(CUrlList& list, QObject* parent = nullptr);
    ~CUrlListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Reports the gathered changes now (also done by the timer).
    void FlushChanges();
    // How many dataChanged signals were sent, for measuring the coalescing.
    int DataChangedCount() const { return dataChangedCount_; }

    static QString HeaderText(int column);
    static int DefaultColumnWidth(int column);

    // IUrlListObserver
    void RowsAboutToBeInserted(int first, int last) override;
    void RowsInserted() override;
    void RowsAboutToBeRemoved(int first, int last) override;
    void RowsRemoved() override;
    void RowsChanged(int first, int last) override;
    void RowsAboutToBeReordered() override;
    void RowsReordered(const std::vector<int>& oldIndexOfNew) override;
    void AboutToReset() override;
    void ResetDone() override;
    void UndoAvailabilityChanged(bool available) override;

  signals:
    void undoAvailabilityChanged(bool available);

  private:
    CUrlList& list_;
    std::array<QIcon, 5> statusImages_;
    QTimer flushTimer_;
    int dirtyFirst_ = -1;  // -1: nothing to report
    int dirtyLast_ = -1;
    int dataChangedCount_ = 0;
};

}  // namespace kuren
