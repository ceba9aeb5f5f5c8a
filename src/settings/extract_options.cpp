/*
 * Loads and saves the extraction options as section IMPORT of a settings file. Load reads each key
 * with the field's current value as its default, so a missing key keeps what the struct already
 * held. Save writes all six keys back in one call.
 */
#include "settings/extract_options.h"

#include "platform/ini_file.h"
#include "settings/ini_section.h"

namespace kuren {

void CExtractOptions::Load(const std::string& settingsPath) {
    CIniSection ini(settingsPath, "IMPORT");
    // TYPE goes through a signed int both ways, so every bit survives the round trip; a stored -1
    // reads back as 0xFFFFFFFF.
    typeFlags = static_cast<uint32_t>(ini.GetInt("TYPE", static_cast<int>(typeFlags)));
    imageExtensions = ini.GetString("IMAGE_EXT", imageExtensions);
    htmlExtensions = ini.GetString("HTML_EXT", htmlExtensions);
    avExtensions = ini.GetString("AV_EXT", avExtensions);
    archiveExtensions = ini.GetString("ARC_EXT", archiveExtensions);
    otherExtensions = ini.GetString("OTHER_EXT", otherExtensions);
}

FileWriteResult CExtractOptions::Save(const std::string& settingsPath) const {
    // combinedExtensions is not written, since it is rebuilt before every use.
    return IniWriteStrings(settingsPath, "IMPORT",
                           {
                               {"TYPE", std::to_string(static_cast<int>(typeFlags))},
                               {"IMAGE_EXT", imageExtensions},
                               {"HTML_EXT", htmlExtensions},
                               {"AV_EXT", avExtensions},
                               {"ARC_EXT", archiveExtensions},
                               {"OTHER_EXT", otherExtensions},
                           });
}

}  // namespace kuren
