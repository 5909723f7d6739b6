// The headers, export table and import table of a PE file (DLL or EXE), read from its
// bytes with every read bounds checked; nothing of the file is loaded or run.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

class PeImage {
public:
    // Reads the file; Valid() is false for a file that cannot be read or is no PE image.
    explicit PeImage(const std::wstring& path);

    bool Valid() const { return m_valid; }
    WORD Machine() const { return m_machine; }
    WORD Characteristics() const { return m_characteristics; }
    WORD OptionalMagic() const { return m_magic; }

    // NumberOfFunctions of the export directory, and the exported names; false when the
    // directory is missing or runs past the file.
    bool Exports(DWORD& functions, std::vector<std::string>& names) const;
    // The imported names, by DLL as the file names it; "#n" for an import by ordinal.
    bool Imports(std::map<std::string, std::vector<std::string>>& byDll) const;

private:
    bool Word(size_t at, WORD& value) const;
    bool Dword(size_t at, DWORD& value) const;
    bool String(size_t at, std::string& text) const;
    bool ReadHeaders();
    // The file offset of a relative virtual address, through the section that holds it.
    bool Offset(DWORD rva, size_t& offset) const;
    // Data directory `index` (0 exports, 1 imports): its address and size.
    bool Directory(int index, DWORD& rva, DWORD& size) const;

    std::vector<BYTE> m_bytes;
    bool m_valid = false;
    WORD m_machine = 0;
    WORD m_characteristics = 0;
    WORD m_magic = 0;
    size_t m_directories = 0;
    DWORD m_directoryCount = 0;
    size_t m_sectionTable = 0;
    WORD m_sections = 0;
};

// The processor this test executable was built for: the one every module of its build
// must be for.
WORD BuildMachine();
