#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

namespace kuren::testing {

// A fresh folder tree per test: store/ (storage folder), temp/ (temporary folder), move/ (move
// folder) and outside/, which nothing may ever reach.
class SavedFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kuren-saved-XXXXXX");
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        for (const char* name : {"store", "temp", "move", "outside"}) {
            std::filesystem::create_directory(root + "/" + name);
        }
        store = root + "/store";
        temp = root + "/temp";
        move = root + "/move";
        outside = root + "/outside";
    }

    void TearDown() override {
        // Read-only files and folders must not stop the clean-up.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_symlink()) {
                ::chmod(it->path().c_str(), it->is_directory() ? 0755 : 0644);
            }
        }
        std::filesystem::remove_all(root, ec);
    }

    static void WriteFile(const std::string& path, const std::string& content) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }

    static std::optional<std::string> ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Nothing appeared next to the four folders, and outside/ holds only what the test put there.
    void ExpectContained(const std::set<std::string>& outsideNames = {}) const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root)) {
            names.insert(entry.path().filename().string());
        }
        EXPECT_EQ(names, (std::set<std::string>{"move", "outside", "store", "temp"}));
        std::set<std::string> outsideNow;
        for (const auto& entry : std::filesystem::directory_iterator(outside)) {
            outsideNow.insert(entry.path().filename().string());
        }
        EXPECT_EQ(outsideNow, outsideNames);
    }

    std::string root, store, temp, move, outside;
};

}  // namespace kuren::testing
