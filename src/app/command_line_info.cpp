#include "app/command_line_info.h"

namespace kuren {

void CAppCommandLineInfo::ParseParam(std::string_view param, bool isFlag, bool /*isLast*/) {
    if (!isFlag) {
        return;
    }
    if (param == "DL") {
        settings_.autoStart = 1;
    } else if (param == "DE") {
        settings_.exitWhenDone = 1;
    } else if (param.substr(0, 4) == "URL:") {
        if (param.size() > 4) {
            settings_.handoverUrls.emplace_back(param.substr(4));
        }
    } else if (param.substr(0, 5) == "TEXT:") {
        if (param.size() > 5) {
            settings_.handoverText = param.substr(5);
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
        bool isFlag = !param.empty() && (param.front() == '/' || param.front() == '-');
        if (isFlag) {
            param.remove_prefix(1);
        }
        ParseParam(param, isFlag, i + 1 == args.size());
    }
}

}  // namespace kuren
