/*
 * Scans every .h and .cpp file under src/ for #include lines and checks three layering rules. A
 * quoted include must stay in the file's own folder or go to a folder the arrow table allows, and
 * it must name a file that exists under src/. The core folders must not include an angled header
 * starting with Q. The include graph must have no cycle. Quoted targets count as paths relative to
 * src/, and a file's folder is its relative parent path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Every library exports src/ as its include folder, so an include against the layering still
// compiles: this test reads the #include lines of src/ and fails on every arrow the layout does
// not allow.

namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = fs::path(KUREN_SOURCE_DIR) / "src";

// A folder of src/ and the folders it may include besides itself. The engine's root holds the
// outcome vocabulary only; it sits under the list store, which reads stored status texts.
const std::map<std::string, std::set<std::string>>& AllowedArrows() {
    static const std::map<std::string, std::set<std::string>> arrows = [] {
        std::map<std::string, std::set<std::string>> a;
        a["platform"] = {};
        a["settings"] = {"platform"};
        a["engine"] = {"platform"};
        a["urllist"] = {"platform", "settings", "engine"};
        a["harvest"] = {"platform", "settings", "urllist", "engine"};
        a["engine/http"] = {"platform", "settings", "urllist", "engine"};
        a["engine/files"] = {"platform", "settings", "urllist", "engine"};
        a["engine/run"] = {"platform", "settings",    "urllist",     "harvest",
                           "engine",   "engine/http", "engine/files"};
        const std::set<std::string> core = {"platform",     "settings",  "urllist",
                                            "harvest",      "engine",    "engine/http",
                                            "engine/files", "engine/run"};
        // These three may include every core folder; mainwindow may also include engine/window and
        // dialogs, and app may include everything mainwindow may, plus mainwindow itself.
        a["engine/window"] = core;
        a["dialogs"] = core;
        a["mainwindow"] = core;
        a["mainwindow"].insert({"engine/window", "dialogs"});
        a["app"] = a["mainwindow"];
        a["app"].insert("mainwindow");
        // Files directly under src/ have the empty folder, because FolderOf of "main.cpp" is "".
        a[""] = {"app"};  // main.cpp
        return a;
    }();
    return arrows;
}

// Folders checked by CoreFoldersIncludeNoQt: none of them may include an angled header whose name
// starts with Q.
const std::set<std::string> kQtFree = {"platform", "settings",    "urllist",      "harvest",
                                       "engine",   "engine/http", "engine/files", "engine/run"};

struct Include {
    fs::path file;  // relative to src/
    std::string target;
    bool angled = false;
};

// "engine/http/client.h" gives "engine/http", and a root file gives ""; the generic form keeps '/'
// separators so the result matches the table's keys.
std::string FolderOf(const fs::path& relative) {
    return relative.parent_path().generic_string();
}

// The target of an #include line, and whether it is in angle brackets; none for other lines.
std::optional<std::pair<std::string, bool>> IncludeOf(std::string_view line) {
    auto skipBlanks = [&line] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
    };
    // Trace: `  #  include "a/b.h" // x` skips to '#', then to "include", then to the quote, and
    // yields ("a/b.h", false); text after the closing quote is ignored.
    skipBlanks();
    if (line.empty() || line.front() != '#') {
        return std::nullopt;
    }
    line.remove_prefix(1);
    skipBlanks();
    constexpr std::string_view kInclude = "include";
    // Only the prefix is compared, so a longer word such as include_next passes here and is then
    // rejected because no quote or bracket follows at once.
    if (line.substr(0, kInclude.size()) != kInclude) {
        return std::nullopt;
    }
    line.remove_prefix(kInclude.size());
    skipBlanks();
    if (line.empty() || (line.front() != '<' && line.front() != '"')) {
        return std::nullopt;
    }
    const bool angled = line.front() == '<';
    // The search starts at 1 so the opening quote is not taken as the closing one; an unclosed
    // target gives no include.
    const size_t end = line.find(angled ? '>' : '"', 1);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return std::make_pair(std::string(line.substr(1, end - 1)), angled);
}

std::vector<Include> ReadIncludes() {
    std::vector<Include> includes;
    // Each include keeps its file's path relative to src/, which FolderOf and the cycle graph both
    // rely on.
    for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) {
            continue;
        }
        std::ifstream in(entry.path());
        std::string text;
        while (std::getline(in, text)) {
            if (auto include = IncludeOf(text)) {
                includes.push_back(
                    {fs::relative(entry.path(), kSourceRoot), include->first, include->second});
            }
        }
    }
    return includes;
}

TEST(IncludeGraphTest, NoArrowRunsAgainstTheLayers) {
    const auto includes = ReadIncludes();
    // A floor on the count, so a wrong root or a broken scan cannot pass with nothing checked.
    ASSERT_GT(includes.size(), 100u);
    for (const Include& include : includes) {
        if (include.angled) {
            continue;
        }
        const std::string from = FolderOf(include.file);
        const std::string to = FolderOf(include.target);
        const auto allowed = AllowedArrows().find(from);
        // ASSERT ends the test at the first unknown folder, because the lookup below needs the
        // entry.
        ASSERT_NE(allowed, AllowedArrows().end()) << "a folder the layout does not know: " << from;
        EXPECT_TRUE(to == from || allowed->second.count(to) != 0)
            << include.file.generic_string() << " includes " << include.target;
        // Also catches a quoted include written relative to the including file instead of relative
        // to src/.
        EXPECT_TRUE(fs::exists(kSourceRoot / include.target))
            << include.file.generic_string() << " includes " << include.target
            << ", which is not under src/";
    }
}

TEST(IncludeGraphTest, CoreFoldersIncludeNoQt) {
    for (const Include& include : ReadIncludes()) {
        if (kQtFree.count(FolderOf(include.file)) != 0) {
            // rfind at position 0 is a starts-with test, so <QAction> fails here and <queue> does
            // not.
            EXPECT_FALSE(include.angled && include.target.rfind("Q", 0) == 0)
                << include.file.generic_string() << " includes <" << include.target << ">";
        }
    }
}

// The main dialog's helpers see it through its interface: no file of the folder reaches back
// to one that reaches it.
TEST(IncludeGraphTest, NoCycleAmongTheFilesOfAFolder) {
    // Keys are the including files' paths; targets are kept as written, that is relative to src/.
    std::map<std::string, std::set<std::string>> edges;  // header or source -> headers
    for (const Include& include : ReadIncludes()) {
        if (!include.angled) {
            edges[include.file.generic_string()].insert(include.target);
        }
    }
    // A source file and its header are one node: "x.cpp" stands for "x.h".
    auto node = [](std::string name) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cpp") == 0) {
            name.replace(name.size() - 4, 4, ".h");
        }
        return name;
    };
    std::map<std::string, std::set<std::string>> graph;
    for (const auto& [file, targets] : edges) {
        for (const std::string& target : targets) {
            // Drops the x.cpp to x.h edge, which would become a self-loop once the two are one
            // node.
            if (node(file) != target) {
                graph[node(file)].insert(target);
            }
        }
    }
    // A three-mark depth-first search: Open marks the nodes on the current path, so an edge to an
    // Open node closes a cycle, and Done nodes are not entered again.
    enum class Mark { None, Open, Done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& n) {
        marks[n] = Mark::Open;
        path.push_back(n);
        for (const std::string& next : graph[n]) {
            if (marks[next] == Mark::Open) {
                std::string cycle;
                // The reported cycle runs from the first occurrence of next on the path to its
                // end, for example a.h -> b.h -> c.h -> a.h.
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) {
                    cycle += *it + " -> ";
                }
                ADD_FAILURE() << "include cycle: " << cycle << next;
            } else if (marks[next] == Mark::None) {
                visit(next);
            }
        }
        path.pop_back();
        marks[n] = Mark::Done;
    };
    // graph[n] inside visit adds empty entries for headers that include nothing; map insertion
    // keeps this iterator valid, and those nodes are already Done when reached.
    for (const auto& entry : graph) {
        if (marks[entry.first] == Mark::None) {
            visit(entry.first);
        }
    }
}

}  // namespace
