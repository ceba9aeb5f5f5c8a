/*
 * Rebuilds, from a seed and a resource id, the exact body the test server sends for each resource,
 * and compares it with what a run saved. Check reads tab-separated result files of id, status and
 * path, and counts outcomes. It rereads each file whose status starts with "終了" and compares it to
 * BodyOf. Mismatches are grouped by the answers the server log holds for that id. It returns 0
 * when no finished file is wrong, 1 when any is, and 2 on a malformed result line.
 */
#pragma once

// The bodies the hostile server means and the check of what a run saved from it; shared by
// the server's two commands.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kuren::soak {

// Scrambles the bits of x with a fixed sequence of add, shift-xor and multiply steps, so equal
// inputs always give equal outputs.
inline uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The purpose argument separates independent streams for one id: BodyOf uses 1 for the length and
// 2 for the content, with attempt 0 in both.
inline uint64_t Roll(uint64_t seed, uint64_t id, uint64_t attempt, uint64_t purpose) {
    return Mix(Mix(Mix(seed ^ purpose) ^ id) ^ attempt);
}

// The body a resource means: mostly small, some around the 4 KiB resume threshold.
inline std::string BodyOf(uint64_t seed, uint64_t id) {
    uint64_t r = Roll(seed, id, 0, 1);
    size_t length;
    // r % 20 picks a bucket: 1 in 20 empty, 2 in 20 of 1 to 100 bytes, 3 in 20 of 4090 to 4101
    // bytes, and the other 14 of 100 to 12099 bytes. For example, r % 20 == 4 with (r >> 8) % 12
    // == 7 gives 4097 bytes.
    switch (r % 20) {
        case 0:
            length = 0;
            break;
        case 1:
        case 2:
            length = 1 + (r >> 8) % 100;
            break;
        case 3:
        case 4:
        case 5:
            length = 4090 + (r >> 8) % 12;
            break;
        default:
            length = 100 + (r >> 8) % 12000;
    }
    std::string body(length, '\0');
    uint64_t state = Roll(seed, id, 0, 2);
    // Each Mix step yields eight bytes taken low byte first, and a fresh state is drawn at every
    // multiple of 8. Byte 9 is therefore the second byte of the second state.
    for (size_t i = 0; i < length; ++i) {
        if (i % 8 == 0) {
            state = Mix(state);
        }
        body[i] = static_cast<char>(state >> (8 * (i % 8)));
    }
    return body;
}

// Read in binary so the bytes compare exactly. nullopt means the file could not be opened.
inline std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The answers each resource got, in order, from the log of serve.
inline std::map<uint64_t, std::string> ReadAnswers(const std::string& log) {
    std::map<uint64_t, std::string> answers;
    std::ifstream in(log);
    std::string line;
    // Each log line is an id, a tab and an answer, and lines without a tab are skipped. strtoull
    // reads the leading digits, giving 0 when there are none, and answers for one id join with ",
    // " in log order.
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        std::string& list = answers[std::strtoull(line.c_str(), nullptr, 10)];
        list += list.empty() ? "" : ", ";
        list += line.substr(tab + 1);
    }
    return answers;
}

inline int Check(uint64_t seed, const std::vector<std::string>& files, const std::string& log) {
    struct Row {
        std::string status;
        std::string path;
    };
    std::map<uint64_t, Row> rows;
    for (const std::string& file : files) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            size_t tab1 = line.find('\t');
            // A line needs two tabs. The path is the rest of the line and may hold more, and a
            // later line for the same id replaces the earlier row.
            size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
            if (tab2 == std::string::npos) {
                std::fprintf(stderr, "check: bad line in %s: %s\n", file.c_str(), line.c_str());
                return 2;
            }
            rows[std::strtoull(line.c_str(), nullptr, 10)] =
                Row{line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1)};
        }
    }
    const std::map<uint64_t, std::string> answers = ReadAnswers(log);
    std::map<std::string, int> statuses;
    std::map<std::string, int> wrongAfter;
    int done = 0;
    int bad = 0;
    for (const auto& [id, row] : rows) {
        // Notes after "*(" name files and URLs; the word before them is the outcome.
        std::string word = row.status.substr(0, row.status.find("*("));
        // Every status starting with "途中終了" is counted under that one word, whatever follows it.
        if (word.rfind("途中終了", 0) == 0) {
            word = "途中終了";
        }
        ++statuses[word];
        // Only statuses starting with "終了" mark finished rows whose files are checked, and "途中終了"
        // does not start with it.
        if (row.status.rfind("終了", 0) != 0) {
            continue;
        }
        ++done;
        std::optional<std::string> saved = ReadFile(row.path);
        std::string meant = BodyOf(seed, id);
        if (!saved || *saved != meant) {
            auto got = answers.find(id);
            std::string history = got == answers.end() ? std::string("?") : got->second;
            ++wrongAfter[history];
            // Only the first 20 mismatches are printed in full, while bad keeps counting all of
            // them.
            if (++bad <= 20) {
                std::printf(
                    "MISMATCH id %llu: %s, file %s holds %s bytes, meant %zu; answers: %s\n",
                    static_cast<unsigned long long>(id), row.status.c_str(), row.path.c_str(),
                    saved ? std::to_string(saved->size()).c_str() : "no", meant.size(),
                    history.c_str());
            }
        }
    }
    std::printf("rows %zu, done %d, done but wrong %d\n", rows.size(), done, bad);
    for (const auto& [status, count] : statuses) {
        std::printf("  %6d  %s\n", count, status.c_str());
    }
    if (!wrongAfter.empty()) {
        std::printf("wrong files by the answers they got:\n");
        for (const auto& [history, count] : wrongAfter) {
            std::printf("  %6d  %s\n", count, history.c_str());
        }
    }
    return bad == 0 ? 0 : 1;
}

}  // namespace kuren::soak
