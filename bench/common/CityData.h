// City lists of any length for the benchmarks: the shipped citylist.txt first, then made-up
// cities with names of two to four syllables, every one in a zone of timezones.txt.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    std::fclose(file);
    return lines;
}

inline bool WriteText(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

// `count` lines of citylist.txt. City keys keep 16 bits: past 65,536 lines a key comes
// again and its later line replaces the earlier one, as the loader does for any file.
inline std::string MakeCityList(const std::vector<std::string>& shipped, const std::vector<int>& zoneKeys,
                                long long count) {
    static const char* const kSyllables[] = {"ka", "lo", "ri", "san", "ta", "mo", "ne", "vil", "dor", "ba",
                                             "el", "qu", "zu", "ha", "pin", "gra", "os", "te", "mar", "ung"};
    static const char* const kCountries[] = {"Argentina", "Brazil", "Canada", "Denmark", "Egypt", "France",
                                             "Ghana", "India", "Japan", "Kenya", "Mexico", "Norway",
                                             "Peru", "Spain", "Thailand", "United States"};
    std::string text;
    unsigned seed = 20261224;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (long long i = 0; i < count; ++i) {
        if (i < static_cast<long long>(shipped.size())) {
            text += shipped[static_cast<size_t>(i)] + "\n";
            continue;
        }
        std::string name;
        for (unsigned s = 2 + next(3); s > 0; --s) name += kSyllables[next(20)];
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
        if (next(8) == 0) name += std::string(" ") + kSyllables[next(20)];
        text += std::to_string(i % 65536) + "," + name + "," + kCountries[next(16)] + "," +
                std::to_string(zoneKeys[next(static_cast<unsigned>(zoneKeys.size()))]) + "\n";
    }
    return text;
}

inline std::vector<int> ZoneKeys(const std::vector<std::string>& zoneLines) {
    std::vector<int> keys;
    for (const std::string& line : zoneLines) keys.push_back(std::atoi(line.c_str()));
    return keys;
}

}  // namespace bench
