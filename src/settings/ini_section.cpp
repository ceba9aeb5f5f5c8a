/*
 * Forwards each read and write to the platform INI functions with the stored file and section
 * names. WriteInt turns the value into decimal text and writes it as a string.
 */
#include "settings/ini_section.h"

#include "platform/ini_file.h"

namespace kuren {

int CIniSection::GetInt(std::string_view key, int defaultValue) const {
    return IniGetInt(file_, section_, key, defaultValue);
}

std::string CIniSection::GetString(std::string_view key, std::string_view defaultValue) const {
    return IniGetString(file_, section_, key, defaultValue);
}

bool CIniSection::WriteInt(std::string_view key, int value) const {
    return IniWriteString(file_, section_, key, std::to_string(value));
}

bool CIniSection::WriteString(std::string_view key, std::string_view text) const {
    return IniWriteString(file_, section_, key, text);
}

}  // namespace kuren
