// The version block of Tarvix.dll, through the version API and parsed by hand.
#include "AddinFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The key is the language and the code page as four hex digits each: 0409, then 04b0, which is
// 1200. The trailing backslash lets a string's name be appended directly.
const wchar_t kStringTable[] = L"\\StringFileInfo\\040904b0\\";

// One node of a version resource: length, value length, type, key, value, children.
struct VersionNode {
    std::wstring key;
    WORD type = 0;         // 1: text, 0: binary
    WORD valueLength = 0;  // in WORDs for text, in bytes for binary
    std::vector<BYTE> value;
    std::vector<VersionNode> children;

    // The text of a text value, up to its first terminator.
    std::wstring Text() const {
        std::wstring text;
        // Units are stored low byte first, so 0x31 0x00 gives "1". The condition i + 1 < size
        // keeps the second byte of each pair inside the value.
        for (size_t i = 0; i + 1 < value.size(); i += 2) {
            wchar_t unit = static_cast<wchar_t>(value[i] | (value[i + 1] << 8));
            if (unit == 0) break;
            text.push_back(unit);
        }
        return text;
    }
};

// Rounds up to a multiple of 4, leaving multiples alone: 38 becomes 40, 40 stays 40.
size_t Align4(size_t at) { return (at + 3) & ~static_cast<size_t>(3); }

// Does no bounds check itself: the caller must know that at + 2 is within the data.
WORD WordAt(const std::vector<BYTE>& data, size_t at) { return static_cast<WORD>(data[at] | (data[at + 1] << 8)); }

// Reads the node at `at` (aligned to the block's start); false when it runs past its bounds.
bool ReadNode(const std::vector<BYTE>& data, size_t at, size_t end, VersionNode& node) {
    if (at + 6 > end) return false;
    WORD length = WordAt(data, at);
    node.valueLength = WordAt(data, at + 2);
    node.type = WordAt(data, at + 4);
    size_t nodeEnd = at + length;
    // The minimum of 6 covers the header just read. It also keeps the child loop moving, since a
    // child of length 0 is refused here instead of being read again at the same place.
    if (length < 6 || nodeEnd > end) return false;
    size_t pos = at + 6;
    for (;;) {
        if (pos + 2 > nodeEnd) return false;
        WORD unit = WordAt(data, pos);
        pos += 2;
        if (unit == 0) break;
        node.key.push_back(static_cast<wchar_t>(unit));
    }
    // Padding counts from the start of the block. In the root, the 6 header bytes and the 32 of
    // "VS_VERSION_INFO" with its terminator end at 38, so the value begins at 40.
    pos = Align4(pos);
    // "1, 1, 0, 0" with its terminator has a valueLength of 11 as text, hence 22 bytes; the root's
    // binary value gives its 52 bytes directly.
    size_t valueBytes = node.type == 1 ? node.valueLength * 2u : node.valueLength;
    if (pos + valueBytes > nodeEnd) return false;
    node.value.assign(data.begin() + pos, data.begin() + pos + valueBytes);
    pos = Align4(pos + valueBytes);
    // Whatever is left of the node is children. A length need not include the padding after the
    // last child, so pos may step past nodeEnd, which ends the loop as well.
    while (pos < nodeEnd) {
        VersionNode child;
        // The child's limit is this node's end, not the block's, so a child that overruns its
        // parent fails the whole parse.
        if (!ReadNode(data, pos, nodeEnd, child)) return false;
        // VersionNode does not keep the total length, so it is read again from the child's header,
        // which ReadNode has just checked.
        pos = Align4(pos + WordAt(data, pos));
        node.children.push_back(child);
    }
    return true;
}

// Holds the same block twice: m_info is what the version API returns for the file, m_raw the
// resource bytes of the loaded module, with m_root as their parsed tree. A failed assertion in
// SetUp keeps the test body from running, so tests can rely on both.
class VersionBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::wstring path(m_file.Path().begin(), m_file.Path().end());
        DWORD handle = 0;
        DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &handle);
        ASSERT_GT(size, 0u) << "no version block in " << m_file.Path();
        m_info.resize(size);
        ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, m_info.data()));

        ASSERT_TRUE(m_file.Loaded());
        HRSRC resource = ::FindResourceW(m_file.Module(), MAKEINTRESOURCEW(1), RT_VERSION);
        ASSERT_NE(resource, (HRSRC)NULL);
        DWORD bytes = ::SizeofResource(m_file.Module(), resource);
        const BYTE* data = static_cast<const BYTE*>(::LockResource(::LoadResource(m_file.Module(), resource)));
        ASSERT_NE(data, nullptr);
        // Copying makes the resource's first byte offset 0, the base from which ReadNode aligns.
        m_raw.assign(data, data + bytes);
        ASSERT_TRUE(ReadNode(m_raw, 0, m_raw.size(), m_root)) << "the version block runs past its resource";
    }

    // The value at the sub-block, or nullptr.
    const void* Query(const std::wstring& subBlock, UINT& length) {
        // On success this points into m_info, so the result is not to be freed and lasts only as
        // long as that buffer.
        void* value = nullptr;
        length = 0;
        if (!::VerQueryValueW(m_info.data(), subBlock.c_str(), &value, &length)) return nullptr;
        return value;
    }

    // Looks at direct children only and compares case exactly. The pointer belongs to the tree
    // under node.
    const VersionNode* Child(const VersionNode& node, const wchar_t* key) const {
        for (const VersionNode& child : node.children)
            if (child.key == key) return &child;
        return nullptr;
    }

    AddinFile m_file;
    std::vector<BYTE> m_info;
    std::vector<BYTE> m_raw;
    VersionNode m_root;
};

TEST_F(VersionBlockTest, FileAndProductVersionOneOneZeroZeroOfADll) {
    UINT length = 0;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\", length));
    ASSERT_NE(fixed, nullptr);
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // The high word is the first number and the low word the second, so 0x00010001 is 1.1; the
    // zero LS half adds 0.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010001u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(m_root.key, L"VS_VERSION_INFO");
}

TEST_F(VersionBlockTest, OneTranslationUsEnglishUnicode) {
    UINT length = 0;
    const auto* pairs = static_cast<const WORD*>(Query(L"\\VarFileInfo\\Translation", length));
    ASSERT_NE(pairs, nullptr);
    // The length is in bytes here: one pair of two WORDs makes 4, and a second translation would
    // make 8.
    ASSERT_EQ(length, 4u) << "exactly one language and code page";
    EXPECT_EQ(pairs[0], 0x0409);
    EXPECT_EQ(pairs[1], 1200);
}

TEST_F(VersionBlockTest, HoldsExactlyTheSevenStrings) {
    const std::map<std::wstring, std::wstring> expected = {
        {L"CompanyName", L"Korvane"},
        {L"FileDescription", L"Tarvix DLL"},
        {L"FileVersion", L"1, 1, 0, 0"},
        {L"InternalName", L"Tarvix"},
        {L"OriginalFilename", L"Tarvix.DLL"},
        {L"ProductName", L"Tarvix Dynamic Link Library"},
        {L"ProductVersion", L"1, 1, 0, 0"},
    };

    // By hand: one string table, 040904b0, with these strings and nothing else.
    const VersionNode* strings = Child(m_root, L"StringFileInfo");
    ASSERT_NE(strings, nullptr);
    ASSERT_EQ(strings->children.size(), 1u);
    const VersionNode& table = strings->children[0];
    // The hex digits of the key may be in either case, so the comparison ignores case.
    EXPECT_EQ(CompareStringOrdinal(table.key.c_str(), -1, L"040904B0", -1, TRUE), CSTR_EQUAL)
        << std::string(table.key.begin(), table.key.end());
    std::map<std::wstring, std::wstring> found;
    for (const VersionNode& s : table.children) {
        EXPECT_EQ(s.type, 1) << "not text";
        found[s.key] = s.Text();
    }
    // Comparing whole maps catches a missing, an extra and a changed string alike.
    EXPECT_EQ(found, expected);

    // Through the version API, as a file browser shows them.
    for (const auto& entry : expected) {
        UINT length = 0;
        const auto* text = static_cast<const wchar_t*>(Query(kStringTable + entry.first, length));
        ASSERT_NE(text, nullptr) << std::string(entry.first.begin(), entry.first.end());
        EXPECT_EQ(std::wstring(text), entry.second);
    }
    for (const wchar_t* absent : {L"Comments", L"LegalTrademarks", L"PrivateBuild", L"SpecialBuild"}) {
        UINT length = 0;
        EXPECT_EQ(Query(kStringTable + std::wstring(absent), length), nullptr)
            << std::string(absent, absent + wcslen(absent));
    }
}

// Text() stops at the first terminator, so the comparison of strings cannot see padding after it;
// the stored length can. "1, 1, 0, 0" has 10 units and must declare 11, while a second terminator
// counted in the value would make it 12.
TEST_F(VersionBlockTest, EachStringEndsAtItsOneTerminator) {
    const VersionNode* strings = Child(m_root, L"StringFileInfo");
    ASSERT_NE(strings, nullptr);
    ASSERT_FALSE(strings->children.empty());
    for (const VersionNode& s : strings->children[0].children) {
        // The value is the text and one terminator: no padding units inside it.
        EXPECT_EQ(s.valueLength, s.Text().size() + 1) << std::string(s.key.begin(), s.key.end());
    }
}

}  // namespace
