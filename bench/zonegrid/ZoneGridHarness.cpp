// No benchmark: the harness of scripts/zone-grid. Corrects appointments through the real
// add-in, one after another in this one process, as the host's run does them: for each
// line of standard input, "YYYY-MM-DD HH:MM<TAB>script[<TAB>script...]", an appointment
// typed at that start in a store of its own (STORE, the first argument, written again
// each time) is corrected by each run's script in turn (its actions separated by "|"),
// and one line is written: the line as read, a tab, and the start after the last run
// ("(none)" when there is none).
//   bench_zonegrid.exe STORE < cases
#include "host/cli/HostMain.h"

#include "win32/Module.h"
#include "win32/Utf8.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Host(const std::vector<std::wstring>& args, const std::string& input, std::string& out) {
    std::ostringstream output, errors;
    std::istringstream in(input);
    int status = HostMain(args, output, errors, in);
    out = output.str();
    return status;
}

std::string EndOf(const std::string& start) {
    // An hour later is enough for a correction: the end keeps its length, whatever it is.
    int hour = std::stoi(start.substr(11, 2));
    if (hour >= 23) return start.substr(0, 11) + "23:59";
    char text[8];
    snprintf(text, sizeof text, "%02d", hour + 1);
    return start.substr(0, 11) + text + start.substr(13);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: bench_zonegrid STORE < cases\n";
        return 2;
    }
    // Held for the whole grid, as a Calendar window holds it: every load of the add-in
    // takes a TLS slot that its unload never gives back, so each run's own load and free
    // then only count references.
    win32::Library addin(win32::ModuleFolder() + L"\\Tarvix.dll");
    const std::string store = argv[1];
    const std::wstring storePath = win32::FromUtf8(store);
    std::string line;
    while (std::getline(std::cin, line)) {
        const size_t tab = line.find('\t');
        if (line.size() < 16 || tab == std::string::npos) continue;
        const std::string start = line.substr(0, 16);
        std::vector<std::string> scripts(1);
        for (char ch : line.substr(tab + 1)) {
            if (ch == '\t') scripts.emplace_back();
            else scripts.back() += ch == '|' ? '\n' : ch;
        }
        {
            std::ofstream file(store, std::ios::binary | std::ios::trunc);
            file << "{\"format\": \"tarvix-pim-store\", \"version\": 1, \"appointments\": [{\"oid\": 1, \"subject\": "
                    "\"Grid\", \"location\": \"Office\", \"start\": \""
                 << start << ":00\", \"end\": \"" << EndOf(start) << ":00\"}]}\n";
        }
        std::string out;
        for (const std::string& script : scripts) Host({L"--store", storePath, L"run", L"--script", L"-", L"1"}, script + "\n", out);
        Host({L"--store", storePath, L"show", L"1"}, std::string(), out);
        const size_t at = out.find("\"start\":\"");
        const std::string got = at == std::string::npos ? "(none)" : out.substr(at + 9, 19);
        std::cout << line << "\t" << got << std::endl;
    }
    return 0;
}
