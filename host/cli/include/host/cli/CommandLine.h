// Words of a command line: options with or without a value, and the words between them.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

struct OptionSpec {
    const wchar_t* name;  // with its dashes: L"--subject"
    bool takesValue;
};

struct ParsedArgs {
    std::map<std::wstring, std::vector<std::wstring>> options;  // every value, in order
    std::vector<std::wstring> positionals;
    bool help = false;

    bool Has(const std::wstring& name) const { return options.count(name) != 0; }
    // The last value given for the option, or empty.
    std::wstring Value(const std::wstring& name) const;
};

// Accepts "--name VALUE", "--name=VALUE", "--help"/"-h" and "--" (the rest are plain words).
// On an unknown option or a missing value, returns false with a message for the user.
bool ParseArgs(const std::vector<std::wstring>& words, const std::vector<OptionSpec>& specs,
               ParsedArgs& parsed, std::string& error);

// An object identifier: a decimal number from 0 to 4294967295.
bool ParseOid(const std::wstring& text, DWORD& oid);
// A status: decimal (may be negative) or 0x-hex, as the 32 bits of an HRESULT.
bool ParseStatus(const std::wstring& text, HRESULT& status);
