/*
 * Reads a PE file into memory and parses its headers, export names and imports from the raw bytes,
 * without the system loader. The constructor runs ReadHeaders once, and the positions found there
 * serve all later lookups. A table is reached in steps: Directory gives its RVA, Offset turns that
 * into a file position through the section headers, and Word, Dword and String read there. These
 * three check bounds against the file's size, so a truncated file makes a query return false.
 */
#include "PeImage.h"

#include <cstdio>

PeImage::PeImage(const std::wstring& path) {
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) return;
    BYTE buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) m_bytes.insert(m_bytes.end(), buffer, buffer + got);
    fclose(file);
    m_valid = ReadHeaders();
}

bool PeImage::Word(size_t at, WORD& value) const {
    // The first comparison catches an offset so large that adding 2 wraps round to a small number,
    // which would pass the second.
    if (at + 2 < at || at + 2 > m_bytes.size()) return false;
    value = static_cast<WORD>(m_bytes[at] | (m_bytes[at + 1] << 8));
    return true;
}

bool PeImage::Dword(size_t at, DWORD& value) const {
    WORD low = 0, high = 0;
    if (!Word(at, low) || !Word(at + 2, high)) return false;
    value = low | (static_cast<DWORD>(high) << 16);
    return true;
}

// Fails when the file ends before a terminating zero; text then holds the characters read so far.
bool PeImage::String(size_t at, std::string& text) const {
    text.clear();
    for (; at < m_bytes.size(); ++at) {
        if (m_bytes[at] == 0) return true;
        text.push_back(static_cast<char>(m_bytes[at]));
    }
    return false;
}

bool PeImage::ReadHeaders() {
    WORD dosMagic = 0, sections = 0, optionalSize = 0;
    DWORD peOffset = 0, signature = 0;
    // The DWORD at 0x3C holds the position of the PE signature, so it must be read before the
    // signature can be.
    if (!Word(0, dosMagic) || dosMagic != IMAGE_DOS_SIGNATURE || !Dword(0x3C, peOffset) ||
        !Dword(peOffset, signature) || signature != IMAGE_NT_SIGNATURE)
        return false;
    // The file header follows the four signature bytes and is itself 20 bytes long.
    size_t fileHeader = peOffset + 4u;
    if (!Word(fileHeader, m_machine) || !Word(fileHeader + 2, sections) || !Word(fileHeader + 16, optionalSize) ||
        !Word(fileHeader + 18, m_characteristics))
        return false;
    size_t optional = fileHeader + 20;
    if (!Word(optional, m_magic)) return false;
    // The data directories follow the fixed part, which differs for PE32 and PE32+.
    size_t countField;
    // countField is the number of directory entries, and the entries start 4 bytes after it: at 96
    // in PE32 and at 112 in PE32+, where several fields are 8 bytes wide.
    if (m_magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) countField = optional + 92;
    else if (m_magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) countField = optional + 108;
    else return false;
    if (!Dword(countField, m_directoryCount)) return false;
    m_directories = countField + 4;
    // Uses the size stated in the file header, because the number of directories, and with it the
    // length of the optional header, can vary.
    m_sectionTable = optional + optionalSize;
    m_sections = sections;
    return true;
}

bool PeImage::Offset(DWORD rva, size_t& offset) const {
    for (WORD i = 0; i < m_sections; ++i) {
        size_t header = m_sectionTable + i * 40u;
        DWORD virtualSize = 0, virtualAddress = 0, rawSize = 0, rawPointer = 0;
        if (!Dword(header + 8, virtualSize) || !Dword(header + 12, virtualAddress) || !Dword(header + 16, rawSize) ||
            !Dword(header + 20, rawPointer))
            return false;
        DWORD extent = virtualSize > rawSize ? virtualSize : rawSize;
        // The order of the two tests matters: the unsigned difference would wrap for an rva below
        // the section. With a section at 0x1000 stored at 0x400, rva 0x1010 becomes offset 0x410.
        if (rva >= virtualAddress && rva - virtualAddress < extent) {
            offset = rawPointer + static_cast<size_t>(rva - virtualAddress);
            return true;
        }
    }
    return false;
}

bool PeImage::Directory(int index, DWORD& rva, DWORD& size) const {
    // The cast turns a negative index into a huge one, which the count then rejects.
    if (!m_valid || static_cast<DWORD>(index) >= m_directoryCount) return false;
    return Dword(m_directories + 8u * index, rva) && Dword(m_directories + 8u * index + 4, size) && rva != 0;
}

// functions counts the entries of the address table and names only the named ones, so callers can
// compare the two to find exports without a name.
bool PeImage::Exports(DWORD& functions, std::vector<std::string>& names) const {
    names.clear();
    DWORD rva = 0, size = 0, count = 0, nameTable = 0;
    size_t directory = 0, nameArray = 0;
    if (!Directory(IMAGE_DIRECTORY_ENTRY_EXPORT, rva, size) || size < 40 || !Offset(rva, directory) ||
        !Dword(directory + 20, functions) || !Dword(directory + 24, count) || !Dword(directory + 32, nameTable))
        return false;
    // A module may export by ordinal alone. That is a success with no names, and its name table
    // need not be resolvable.
    if (count == 0) return true;
    if (!Offset(nameTable, nameArray)) return false;
    for (DWORD i = 0; i < count; ++i) {
        DWORD nameRva = 0;
        size_t nameOffset = 0;
        std::string name;
        if (!Dword(nameArray + 4u * i, nameRva) || !Offset(nameRva, nameOffset) || !String(nameOffset, name))
            return false;
        names.push_back(name);
    }
    return true;
}

bool PeImage::Imports(std::map<std::string, std::vector<std::string>>& byDll) const {
    byDll.clear();
    DWORD rva = 0, size = 0;
    size_t descriptor = 0;
    if (!Directory(IMAGE_DIRECTORY_ENTRY_IMPORT, rva, size) || !Offset(rva, descriptor)) return false;
    const bool wide = m_magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    const size_t thunkSize = wide ? 8 : 4;
    for (;; descriptor += 20) {
        DWORD lookup = 0, nameRva = 0, firstThunk = 0;
        if (!Dword(descriptor, lookup) || !Dword(descriptor + 12, nameRva) || !Dword(descriptor + 16, firstThunk))
            return false;
        if (nameRva == 0) return true;  // the zero descriptor that ends the table
        size_t nameOffset = 0, thunks = 0;
        std::string dll;
        // The lookup table is optional; when its RVA is 0, the names are taken from the address
        // table, which holds the same entries in the file.
        if (!Offset(nameRva, nameOffset) || !String(nameOffset, dll) || !Offset(lookup ? lookup : firstThunk, thunks))
            return false;
        // Several descriptors for one DLL add to the same list, and a DLL without entries still
        // gets its key.
        std::vector<std::string>& names = byDll[dll];
        for (;; thunks += thunkSize) {
            DWORD low = 0, high = 0;
            if (!Dword(thunks, low) || (wide && !Dword(thunks + 4, high))) return false;
            if (low == 0 && high == 0) break;
            // The top bit of an entry marks an import by number: bit 63 in PE32+, hence the high
            // half, and bit 31 in PE32. There 0x80000005 is recorded as "#5".
            bool byOrdinal = wide ? (high & 0x80000000u) != 0 : (low & 0x80000000u) != 0;
            if (byOrdinal) {
                names.push_back("#" + std::to_string(low & 0xFFFF));
                continue;
            }
            size_t hintName = 0;
            std::string name;
            if (!Offset(low, hintName) || !String(hintName + 2, name)) return false;  // after the hint
            names.push_back(name);
        }
    }
}

// The processor is chosen when the tests are compiled, so the answer describes the test
// executable, not the machine it runs on.
WORD BuildMachine() {
#if defined(_M_X64) || defined(__x86_64__)
    return IMAGE_FILE_MACHINE_AMD64;
#elif defined(_M_IX86) || defined(__i386__)
    return IMAGE_FILE_MACHINE_I386;
#else
#error "a processor this project does not build for"
#endif
}
