#include "host/cli/CommandLine.h"

#include "win32/Utf8.h"

#include <cwctype>

// An option given without a value, or not given at all, also yields an empty string; Has tells
// these two apart.
std::wstring ParsedArgs::Value(const std::wstring& name) const {
    auto found = options.find(name);
    if (found == options.end() || found->second.empty()) return std::wstring();
    return found->second.back();
}

namespace {

// "daily, weekly, monthly or yearly"
std::string Choices(const std::vector<std::wstring>& words) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + win32::ToUtf8(words[i]);
    return text;
}

// A word that names one of the command's options (alone or with "=VALUE"), or asks for help.
bool IsOptionOf(const std::wstring& word, const std::vector<OptionSpec>& specs) {
    if (word == L"--help" || word == L"-h") return true;
    std::wstring name = word.substr(0, word.find(L'='));
    for (const OptionSpec& spec : specs)
        if (name == spec.name) return true;
    return false;
}

// Letters only: "fortnightly", not "12" nor "a.ics".
bool IsWord(const std::wstring& word) {
    if (word.empty()) return false;
    for (wchar_t c : word)
        if (!std::iswalpha(c)) return false;
    return true;
}

}  // namespace

bool ParseArgs(const std::vector<std::wstring>& words, const std::vector<OptionSpec>& specs,
               ParsedArgs& parsed, std::string& error) {
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::wstring& word = words[i];
        if (optionsEnded || word.size() < 2 || word[0] != L'-') {
            parsed.positionals.push_back(word);
            continue;
        }
        if (word == L"--") {
            optionsEnded = true;
            continue;
        }
        if (word == L"--help" || word == L"-h") {
            parsed.help = true;
            continue;
        }
        std::wstring name = word, value;
        size_t equals = word.find(L'=');
        bool inlineValue = equals != std::wstring::npos;
        if (inlineValue) {
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
        }
        if (name == L"-q") name = L"--quiet";  // the short form where a command takes it
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& candidate : specs)
            if (name == candidate.name) spec = &candidate;
        if (spec == nullptr) {
            // A negative number is a word, not an option.
            if (word.size() > 1 && std::iswdigit(word[1])) {
                parsed.positionals.push_back(word);
                continue;
            }
            error = "unknown option " + win32::ToUtf8(name);
            return false;
        }
        if (!spec->takesValue) {
            const std::vector<std::wstring>& allowed = spec->optionalWords;
            auto isAllowed = [&](const std::wstring& candidate) {
                for (const std::wstring& a : allowed)
                    if (candidate == a) return true;
                return false;
            };
            if (inlineValue && !isAllowed(value)) {
                error = "option " + win32::ToUtf8(name) +
                        (allowed.empty() ? " takes no value"
                                         : " takes " + Choices(allowed) + ", not \"" + win32::ToUtf8(value) + "\"");
                return false;
            }
            if (!inlineValue && i + 1 < words.size() && isAllowed(words[i + 1])) {
                inlineValue = true;
                value = words[++i];
            } else if (!inlineValue && !allowed.empty() && i + 1 < words.size() && IsWord(words[i + 1])) {
                // A word of letters is no identifier or file a command takes here: a rule mistyped.
                error = "option " + win32::ToUtf8(name) + " takes " + Choices(allowed) + ", not \"" +
                        win32::ToUtf8(words[i + 1]) + "\"";
                return false;
            }
            std::vector<std::wstring>& values = parsed.options[name];
            if (inlineValue) values.push_back(value);
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= words.size() || IsOptionOf(words[i + 1], specs)) {
                error = "option " + win32::ToUtf8(name) + " needs a value";
                return false;
            }
            value = words[++i];
        }
        parsed.options[name].push_back(value);
    }
    return true;
}

namespace {

bool ParseUnsigned(const std::wstring& digits, int base, unsigned long long limit, unsigned long long& value) {
    if (digits.empty() || digits.size() > 20) return false;
    value = 0;
    for (wchar_t c : digits) {
        int digit;
        if (c >= L'0' && c <= L'9') digit = c - L'0';
        else if (base == 16 && c >= L'a' && c <= L'f') digit = c - L'a' + 10;
        else if (base == 16 && c >= L'A' && c <= L'F') digit = c - L'A' + 10;
        else return false;
        // The limit is checked after each digit. Both callers stay within 32 bits, so the value
        // before this step is small enough that multiplying by 16 cannot overflow 64 bits.
        value = value * base + digit;
        if (value > limit) return false;
    }
    return true;
}

}  // namespace

bool ParseOid(const std::wstring& text, DWORD& oid) {
    unsigned long long value;
    if (!ParseUnsigned(text, 10, 0xFFFFFFFFull, value)) return false;
    oid = static_cast<DWORD>(value);
    return true;
}

// Hex covers all 32 bits and takes no sign. Decimal may be the unsigned or the signed reading of
// the same bits, so a negative number may go down to -2147483648.
bool ParseStatus(const std::wstring& text, HRESULT& status) {
    unsigned long long value;
    if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        if (!ParseUnsigned(text.substr(2), 16, 0xFFFFFFFFull, value)) return false;
        status = static_cast<HRESULT>(static_cast<ULONG>(value));
        return true;
    }
    bool negative = !text.empty() && text[0] == L'-';
    if (!ParseUnsigned(negative ? text.substr(1) : text, 10, negative ? 0x80000000ull : 0xFFFFFFFFull, value))
        return false;
    ULONG bits = static_cast<ULONG>(value);
    // Unsigned subtraction wraps to the two's complement pattern: -2147467259 becomes 0x80004005,
    // the same status as the hex form.
    status = static_cast<HRESULT>(negative ? 0u - bits : bits);
    return true;
}

