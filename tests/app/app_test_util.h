/*
 * Shared helpers for the app tests. They provide a guard that puts back the process's current
 * folder when it is destroyed, fakes of the message sink and power control interfaces that record
 * what they receive, and a lister of the handover files in a folder.
 */
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_services.h"
#include "support/qt/wait_until.h"
#include "support/temp_folder.h"

namespace kuren::test {

// Keeps the current folder of the test process across code that changes it.
class KeepCurrentFolder {
  public:
    // The folder is read at construction and restored by the destructor, which also runs when an
    // ASSERT returns from the test body early.
    KeepCurrentFolder() : saved_(std::filesystem::current_path()) {}
    ~KeepCurrentFolder() { std::filesystem::current_path(saved_); }

  private:
    std::filesystem::path saved_;
};

class RecordingMessages : public IMessageSink {
  public:
    void ShowMessage(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

class FakePower : public IPowerControl {
  public:
    bool PowerOff() override {
        ++calls;
        return true;
    }
    int calls = 0;
};

inline std::vector<std::string> HandoverFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        // Using rfind at position 0 only tests whether the name starts with DLPR; the order
        // follows directory_iterator, which is unspecified.
        if (name.rfind("DLPR", 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace kuren::test
