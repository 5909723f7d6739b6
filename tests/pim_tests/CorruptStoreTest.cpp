/*
 * Feeds randomly damaged calendar files to AppointmentStore::Load and checks both possible
 * outcomes. Damage alters a valid text, and the result is written to disk and loaded. A refusal
 * must give a position and leave the file untouched, while an accepted store is saved to a second
 * file, loaded again and compared with the first reading.
 */
#include "PimTestSupport.h"

#include "pim/store/AppointmentStore.h"
#include "win32/Utf8.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::string ValidStore() {
    return StoreText(
        "\n    {\"oid\": 1, \"subject\": \"Z\xC3\xBCrich call\", \"location\": \"-->Tokyo - 09:00 (235)\",\n"
        "     \"start\": \"2024-03-05 09:05:00\", \"end\": \"2024-03-05 10:30:00\", \"allDay\": false,\n"
        "     \"recurring\": true, \"patternStart\": \"2024-03-05 09:05:00\", \"x\": {\"y\": [1, -2.5e3, null]}},\n"
        "    {\"oid\": 7, \"start\": \"2024-03-06 00:00\", \"end\": \"2024-03-07 00:00\", \"allDay\": true}\n  ",
        "  \"nextOid\": 9,\n  \"note\": \"\\u00e9\\ud83d\\ude00\",\n");
}

// Damage of the kinds that files suffer: flipped bytes, lost and repeated pieces, cut
// ends, stray bytes and deep nesting.
std::string Damage(std::string text, std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> kind(0, 6);
    int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
        // Empty text, which an earlier cut can leave, gets position 0. This avoids a modulo by
        // zero, and 0 is valid for the insert, erase and substr calls below.
        size_t at = text.empty() ? 0 : random() % text.size();
        switch (kind(random)) {
        case 0:
            if (!text.empty()) text[at] = static_cast<char>(byte(random));
            break;
        case 1:
            // Near the end fewer bytes go, since erase stops at the end of the text.
            text.erase(at, random() % 8 + 1);
            break;
        case 2:
            text.insert(at, 1, static_cast<char>(byte(random)));
            break;
        case 3:
            text.resize(at);
            break;
        case 4:
            // Repeats up to 39 bytes in front of themselves, which can double a key or a whole
            // value.
            text.insert(at, text.substr(at, random() % 40));
            break;
        case 5:
            text.insert(at, std::string(random() % 200, random() % 2 ? '[' : '{'));
            break;
        case 6: {
            // The modulo below must match the number of pieces here. 1e999 is well-formed JSON but
            // too large for a double.
            const char* const pieces[] = {"\"", "\\", ",", ":", "}", "]", "1e999", "\"oid\": 1,", "null", "\\u"};
            text.insert(at, pieces[random() % 10]);
            break;
        }
        }
    }
    return text;
}

// Whatever the damage: no crash, and either a clear refusal with a position, or a store
// that saves and reads back as it was.
TEST(CorruptStore, DamagedFilesNeverCrashAndAreEitherRefusedOrKeptWhole) {
    TempFolder folder;
    std::wstring path = folder.File(L"calendar.json");
    std::wstring copy = folder.File(L"copy.json");
    // The fixed seed repeats the same damage on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(1987);
    const std::string valid = ValidStore();
    int refused = 0, accepted = 0;
    for (int i = 0; i < 1500; ++i) {
        std::string text = Damage(valid, random);
        WriteFileBytes(path, text);
        pim::AppointmentStore store(path);
        pim::StoreError error;
        if (!store.Load(error)) {
            ++refused;
            // A refused load must not leave half-read appointments behind.
            ASSERT_TRUE(store.Items().empty());
            ASSERT_GE(error.line, 1);
            ASSERT_GE(error.column, 1);
            ASSERT_NE(error.message.find(L"line " + std::to_wstring(error.line)), std::wstring::npos);
            ASSERT_EQ(ReadFileBytes(path), text);
            continue;
        }
        ++accepted;
        // Saving under another name goes through the writer without touching the damaged input.
        pim::AppointmentStore saved(copy);
        saved.Items() = store.Items();
        saved.Extra() = store.Extra();
        ASSERT_TRUE(saved.Save(error)) << win32::ToUtf8(error.message) << "\n" << text;
        pim::AppointmentStore again(copy);
        ASSERT_TRUE(again.Load(error)) << win32::ToUtf8(error.message);
        ASSERT_EQ(again.Items().size(), store.Items().size());
        for (size_t k = 0; k < store.Items().size(); ++k) {
            const pim::Appointment& a = store.Items()[k];
            const pim::Appointment& b = again.Items()[k];
            ASSERT_EQ(a.oid, b.oid);
            ASSERT_EQ(a.subject, b.subject);
            ASSERT_EQ(a.location, b.location);
            // Dates are compared in text form, so a difference in the number too small to show
            // there does not count.
            ASSERT_EQ(pim::FormatDateText(a.start), pim::FormatDateText(b.start));
            ASSERT_EQ(pim::FormatDateText(a.patternStart), pim::FormatDateText(b.patternStart));
            ASSERT_EQ(a.extra, b.extra);
        }
        ASSERT_EQ(again.Extra(), store.Extra());
    }
    // The damage is mostly fatal, but not always: both ways are exercised.
    EXPECT_GT(refused, 1000);
    EXPECT_GT(accepted, 10);
}

}  // namespace
