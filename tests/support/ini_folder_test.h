#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/file_util.h"
#include "temp_folder.h"

namespace kuren::test {

// A fresh folder per test with the path of a settings file in it that is not written yet.
class IniFolderTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(folder_.path().empty()); }

    void Write(const std::string& content) { folder_.Write("KUREN.INI", content); }
    std::string Read() { return ReadWholeFile(path_).value_or("<missing>"); }

    TempFolder folder_{"kuren-ini"};
    const std::string dir_ = folder_.path();
    const std::string path_ = folder_.File("KUREN.INI");
};

}  // namespace kuren::test
