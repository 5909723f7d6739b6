// The export table of Tarvix.dll, read from the file's PE headers.
#include "AddinFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads little-endian fields of the file, bounds checked.
class PeFile {
public:
    explicit PeFile(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}

    bool Word(size_t at, WORD& value) const {
        if (at + 2 > m_bytes.size()) return false;
        value = static_cast<WORD>(m_bytes[at] | (m_bytes[at + 1] << 8));
        return true;
    }
    bool Dword(size_t at, DWORD& value) const {
        WORD low = 0, high = 0;
        if (!Word(at, low) || !Word(at + 2, high)) return false;
        value = low | (static_cast<DWORD>(high) << 16);
        return true;
    }
    bool String(size_t at, std::string& text) const {
        text.clear();
        for (; at < m_bytes.size(); ++at) {
            if (m_bytes[at] == 0) return true;
            text.push_back(static_cast<char>(m_bytes[at]));
        }
        return false;
    }

    // Finds the section headers; false for anything that is not a PE image.
    bool ReadHeaders() {
        DWORD peOffset = 0, signature = 0;
        WORD sections = 0, optionalSize = 0, magic = 0;
        if (!Word(0, m_dosMagic) || m_dosMagic != IMAGE_DOS_SIGNATURE || !Dword(0x3C, peOffset) ||
            !Dword(peOffset, signature) || signature != IMAGE_NT_SIGNATURE)
            return false;
        size_t fileHeader = peOffset + 4;
        if (!Word(fileHeader + 2, sections) || !Word(fileHeader + 16, optionalSize)) return false;
        size_t optional = fileHeader + 20;
        if (!Word(optional, magic)) return false;
        // The data directories follow the fixed part, which differs for PE32 and PE32+.
        size_t directories;
        if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) directories = optional + 96;
        else if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) directories = optional + 112;
        else return false;
        if (!Dword(directories, m_exportRva) || !Dword(directories + 4, m_exportSize)) return false;
        m_sectionTable = optional + optionalSize;
        m_sections = sections;
        return true;
    }

    // The file offset of a relative virtual address, through the section that holds it.
    bool Offset(DWORD rva, size_t& offset) const {
        for (WORD i = 0; i < m_sections; ++i) {
            size_t header = m_sectionTable + i * 40u;
            DWORD virtualSize = 0, virtualAddress = 0, rawSize = 0, rawPointer = 0;
            if (!Dword(header + 8, virtualSize) || !Dword(header + 12, virtualAddress) ||
                !Dword(header + 16, rawSize) || !Dword(header + 20, rawPointer))
                return false;
            DWORD extent = virtualSize > rawSize ? virtualSize : rawSize;
            if (rva >= virtualAddress && rva < virtualAddress + extent) {
                offset = rawPointer + (rva - virtualAddress);
                return true;
            }
        }
        return false;
    }

    DWORD ExportRva() const { return m_exportRva; }
    DWORD ExportSize() const { return m_exportSize; }

private:
    std::vector<BYTE> m_bytes;
    WORD m_dosMagic = 0;
    DWORD m_exportRva = 0;
    DWORD m_exportSize = 0;
    size_t m_sectionTable = 0;
    WORD m_sections = 0;
};

TEST(ExportTable, HasExactlyCePimCommand) {
    AddinFile file;
    PeFile pe(file.Bytes());
    ASSERT_TRUE(pe.ReadHeaders()) << file.Path() << " is no PE image";
    ASSERT_NE(pe.ExportRva(), 0u) << "no export directory";
    ASSERT_GE(pe.ExportSize(), 40u);

    size_t directory = 0;
    ASSERT_TRUE(pe.Offset(pe.ExportRva(), directory));
    DWORD functions = 0, names = 0, nameTable = 0;
    ASSERT_TRUE(pe.Dword(directory + 20, functions));  // NumberOfFunctions
    ASSERT_TRUE(pe.Dword(directory + 24, names));      // NumberOfNames
    ASSERT_TRUE(pe.Dword(directory + 32, nameTable));  // AddressOfNames
    EXPECT_EQ(functions, 1u) << "an export without a name, or more than one";

    std::vector<std::string> exported;
    size_t nameArray = 0;
    ASSERT_TRUE(pe.Offset(nameTable, nameArray));
    for (DWORD i = 0; i < names; ++i) {
        DWORD nameRva = 0;
        size_t nameOffset = 0;
        std::string name;
        ASSERT_TRUE(pe.Dword(nameArray + 4 * i, nameRva));
        ASSERT_TRUE(pe.Offset(nameRva, nameOffset));
        ASSERT_TRUE(pe.String(nameOffset, name));
        exported.push_back(name);
    }
    EXPECT_EQ(exported, std::vector<std::string>({"CePimCommand"}));
}

}  // namespace
