#pragma once

// Helpers shared by the fuzz targets that go through real files.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace kuren::fuzz {

// A broken expectation is a crash for the fuzzer to keep.
inline void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

inline const std::string& Folder();

// libFuzzer ends a timed run through exit().
inline void RemoveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
}

// One scratch folder per process, memory-backed when possible: file writes sync to disk.
inline const std::string& Folder() {
    static std::string folder = [] {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::string pattern = std::string(base) + "/kuren-fuzz-XXXXXX";
            if (const char* made = mkdtemp(pattern.data())) {
                return std::string(made);
            }
        }
        return std::string();
    }();
    // Registered after the name, so that it runs before the name is destroyed.
    static bool removed = std::atexit(RemoveFolder) == 0;
    (void)removed;
    return folder;
}

inline bool WriteFile(const std::string& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace kuren::fuzz
