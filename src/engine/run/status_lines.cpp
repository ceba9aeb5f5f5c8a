#include "engine/run/status_lines.h"

namespace kuren {

void CStatusLineQueue::Append(std::string_view line) {
    std::lock_guard<std::mutex> lock(panelLock_);
    size_t start = statusQueue_.size();
    statusQueue_.append(line);
    // A line break inside the text would split it over two messages and lose the last part.
    for (size_t i = start; i < statusQueue_.size(); ++i) {
        if (statusQueue_[i] == '\n' || statusQueue_[i] == '\r') {
            statusQueue_[i] = ' ';
        }
    }
    statusQueue_.push_back('\n');
}

std::optional<std::string> CStatusLineQueue::TakeNext() {
    std::lock_guard<std::mutex> lock(panelLock_);
    size_t end = statusQueue_.find('\n');
    if (end == std::string::npos) {
        return std::nullopt;
    }
    std::string line = statusQueue_.substr(0, end);
    statusQueue_.erase(0, end + 1);
    return line;
}

}  // namespace kuren
