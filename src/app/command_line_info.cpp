/*
 * Reads kuren's command line in three separate passes. FindStartRequest looks for --help or
 * --version, and FindLanguageOption looks for --lang. CAppCommandLineInfo walks every argument,
 * strips one leading "/" or "-", and stores what it recognises in the caller's session and
 * working-folder string. StartRequestText gives the text printed for help or version. An argument
 * that one pass understands matches no pattern of the others, so they pass over it.
 */
#include "app/command_line_info.h"

#include <cctype>

namespace kuren {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

constexpr const char* kUsageText =
    "Usage: kuren [OPTION]... [URL]...\n"
    "Batch downloader with a list window. Options begin with \"/\" or \"-\";\n"
    "names are case-sensitive.\n"
    "\n"
    "  -DL            start the download as soon as the window is open\n"
    "  -DE            close the program when a run ends instead of reporting\n"
    "  -URL:URL       add URL to the list (may be repeated)\n"
    "  -TEXT:TEXT     take the URLs found in TEXT into the list\n"
    "  -CD:FOLDER     work in FOLDER (settings, list and hand-over files)\n"
    "  URL            an argument beginning with http:// or https:// is taken like -URL:\n"
    "      --lang ja|en  speak Japanese or English (default: the desktop's language)\n"
    "      --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "A second start on the same working folder hands its URLs and text over to\n"
    "the running window and ends. Files in the working folder: KUREN.INI (settings),\n"
    "KURENURL.INI (the list), DLPR*.tmp (hand-over). See kuren(1).\n";

}  // namespace

bool IsBareUrl(std::string_view arg) {
    return StartsWithNoCase(arg, "http://") || StartsWithNoCase(arg, "https://");
}

StartRequest FindStartRequest(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        // The first of the two on the line wins: "--version --help" gives Version.
        if (arg == "--help") {
            return StartRequest::Help;
        }
        if (arg == "--version") {
            return StartRequest::Version;
        }
    }
    return StartRequest::Run;
}

std::optional<UiLanguage> FindLanguageOption(const std::vector<std::string>& args) {
    constexpr std::string_view kOption = "--lang";
    std::optional<UiLanguage> found;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view value;
        if (arg == kOption) {
            // A trailing "--lang" with no value ends the scan and keeps any earlier choice.
            if (i + 1 == args.size()) {
                break;
            }
            // The next argument is taken as the value even if it looks like an option.
            value = args[++i];
        } else if (arg.substr(0, kOption.size() + 1) == "--lang=") {
            value = arg.substr(kOption.size() + 1);
        } else {
            continue;
        }
        // Any other value is ignored and does not clear an earlier match: "--lang=ja --lang=fr"
        // stays Japanese.
        if (value == "ja") {
            found = UiLanguage::Japanese;
        } else if (value == "en") {
            found = UiLanguage::English;
        }
    }
    return found;
}

std::string StartRequestText(StartRequest request) {
    switch (request) {
        case StartRequest::Help:
            return kUsageText;
        case StartRequest::Version:
            // KUREN_VERSION must expand to a string literal, joined to the others at compile time.
            return "kuren " KUREN_VERSION "\n";
        case StartRequest::Run:
            break;
    }
    return {};
}

// A non-flag argument that is not a bare link is dropped; isLast is not used here.
void CAppCommandLineInfo::ParseParam(std::string_view param, bool isFlag, bool /*isLast*/) {
    if (!isFlag) {
        if (IsBareUrl(param)) {
            session_.handoverUrls.emplace_back(param);
        }
        return;
    }
    if (param == "DL") {
        session_.autoStart = true;
    } else if (param == "DE") {
        session_.exitWhenDone = true;
    } else if (param.substr(0, 4) == "URL:") {
        if (param.size() > 4) {
            session_.handoverUrls.emplace_back(param.substr(4));
        }
    } else if (param.substr(0, 5) == "TEXT:") {
        if (param.size() > 5) {
            // Each TEXT: replaces the one before, while URL: appends.
            session_.handoverText = param.substr(5);
        }
    } else if (param.substr(0, 3) == "CD:") {
        if (param.size() > 3) {
            workingFolder_ = param.substr(3);
        }
    }
}

void CAppCommandLineInfo::ParseCommandLine(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view param = args[i];
        // Only the first sign is removed: "--DL" becomes "-DL", which matches no option.
        bool isFlag = !param.empty() && (param.front() == '/' || param.front() == '-');
        if (isFlag) {
            param.remove_prefix(1);
        }
        ParseParam(param, isFlag, i + 1 == args.size());
    }
}

}  // namespace kuren
