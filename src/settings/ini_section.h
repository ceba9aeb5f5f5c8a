#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace kuren {

// Reads and writes the keys of one section of an INI file. Nothing is cached: every call goes to
// the file, so short-lived instances see what others wrote.
class CIniSection {
  public:
    explicit CIniSection(std::string file, std::string section = {})
        : file_(std::move(file)), section_(std::move(section)) {}

    void SetSection(std::string section) { section_ = std::move(section); }
    const std::string& Section() const { return section_; }
    const std::string& File() const { return file_; }

    int GetInt(std::string_view key, int defaultValue) const;
    // At most 511 characters.
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    // "%d" of the value. A failed write is reported but callers may ignore it: the file keeps
    // its previous content.
    bool WriteInt(std::string_view key, int value) const;
    bool WriteString(std::string_view key, std::string_view text) const;

  private:
    std::string file_;
    std::string section_;
};

}  // namespace kuren
