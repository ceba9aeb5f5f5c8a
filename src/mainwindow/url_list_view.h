#pragma once

#include <QTreeView>
#include <functional>

#include "urllist/url_list.h"

class QMimeData;

namespace kuren {

// The list view: one line per row, full-row selection, fixed row height, the status image in
// the first column. Takes dropped text (plain text or URL lists) while drops are accepted, and
// drags the saved files of the selected rows out.
class CUrlListView : public QTreeView {
    Q_OBJECT
  public:
    CUrlListView(CUrlList& list, QWidget* parent = nullptr);

    void SetDropsAccepted(const std::function<bool()>& accepted) { dropsAccepted_ = accepted; }
    // The ascending row indices of the selection.
    RowSelection SelectedRows() const;
    void SelectRows(const RowSelection& rows);

    // The text a drop offers: plain text, else the URLs of a URL list one per line.
    static QString DroppedText(const QMimeData* data);
    static bool Offers(const QMimeData* data);

  signals:
    // Dropped text; `direct` when Shift was held.
    void textDropped(const QString& text, bool direct);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

  private:
    bool Accepts(const QMimeData* data) const;
    // Accepts a drag or drop with the action its modifiers ask for; false when refused.
    bool TakeDrop(QDropEvent* event);

    CUrlList& list_;
    std::function<bool()> dropsAccepted_;
};

}  // namespace kuren
