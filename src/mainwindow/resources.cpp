#include "mainwindow/resources.h"

#include <QtGlobal>

// Outside any namespace, as the resource initialiser is a global function.
static void InitKurenResources() {
    Q_INIT_RESOURCE(kuren);
}

namespace kuren {

void EnsureResources() {
    static const bool done = (InitKurenResources(), true);
    (void)done;
}

}  // namespace kuren
