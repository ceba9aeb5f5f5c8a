#include "app/termination_watcher.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <QSocketNotifier>

namespace kuren {
namespace {

int pipeFds[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction previous[3];
volatile sig_atomic_t closing = 0;
// The shell's way of saying "ended by signal N".
constexpr int kSignalExitBase = 128;

void OnSignal(int signo) {
    // A second request while the first one closes the program ends it at once. Every file is
    // replaced in one step, the journal's records check themselves and part files are known
    // by their lock, so what is on disk stays consistent.
    if (closing != 0) {
        ::_exit(kSignalExitBase + signo);
    }
    closing = 1;
    int saved = errno;
    char byte = static_cast<char>(signo);
    [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

}  // namespace

CTerminationWatcher::CTerminationWatcher(QObject* parent) : QObject(parent) {
    if (pipeFds[0] >= 0 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    closing = 0;
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {
        }
        requested_ = true;
        emit terminationRequested();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        ::sigaction(kSignals[i], &action, &previous[i]);
    }
}

CTerminationWatcher::~CTerminationWatcher() {
    if (!notifier_) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        ::sigaction(kSignals[i], &previous[i], nullptr);
    }
    delete notifier_;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

}  // namespace kuren
