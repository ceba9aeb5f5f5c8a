#pragma once

#include <vector>

namespace kuren {

// Told about every change of a CUrlList, so that a view can show the rows without a copy.
// Each "About" call comes before the store changes and its partner after it; the store is
// consistent whenever a call is made. Ranges are inclusive row indices.
class IUrlListObserver {
  public:
    virtual ~IUrlListObserver() = default;

    virtual void RowsAboutToBeInserted(int first, int last) = 0;
    virtual void RowsInserted() = 0;
    virtual void RowsAboutToBeRemoved(int first, int last) = 0;
    virtual void RowsRemoved() = 0;
    // Texts or states of these rows changed.
    virtual void RowsChanged(int first, int last) = 0;
    // The same rows in a new order: row i now is the row that was at oldIndexOfNew[i].
    virtual void RowsAboutToBeReordered() = 0;
    virtual void RowsReordered(const std::vector<int>& oldIndexOfNew) = 0;
    // Everything may have changed.
    virtual void AboutToReset() = 0;
    virtual void ResetDone() = 0;
    // The undo buffer became usable or was discarded.
    virtual void UndoAvailabilityChanged(bool /*available*/) {}
};

}  // namespace kuren
