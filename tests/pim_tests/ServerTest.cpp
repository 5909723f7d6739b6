#include "PimTestSupport.h"
#include "StoreMembers.h"

#include "pim/store/AppointmentStore.h"
#include "win32/Module.h"
#include "win32/RegistryKey.h"
#include "win32/Utf8.h"

#include <pimstandin.h>
#include <pimstore.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cwchar>
#include <cstring>

namespace {

// Relative to its root, so the same text serves under HKEY_LOCAL_MACHINE and under the scratch key
// that can take its place.
const wchar_t kClassKey[] = L"Software\\Classes\\CLSID\\{05058F23-20BE-11D2-8F18-0000F87A4335}";

// The starting store of the fixture: a timed flight with a pattern start and the member "ical",
// which the record keeps among its extra members, and an all-day recurring holiday without a
// location. Some tests compare the whole file with this text to show that nothing was written, so
// its exact bytes matter and not just its JSON meaning.
std::string ServedStore() {
    return StoreText(
        "\n    {\"oid\": 1, \"subject\": \"Flight\", \"location\": \"Gate 4\", \"start\": \"2024-03-05 09:05:00\",\n"
        "     \"end\": \"2024-03-05 10:30:00\", \"patternStart\": \"2024-03-05 09:05:00\", \"ical\": \"UID:1\"},\n"
        "    {\"oid\": 2, \"subject\": \"Holiday\", \"start\": \"2024-03-06 00:00\", \"end\": \"2024-03-07 00:00\",\n"
        "     \"allDay\": true, \"recurring\": true}\n  ");
}

// Gives the expected value for a comparison. A text that does not parse marks the calling test as
// failed, but the test runs on with whatever value is left.
DATE Date(const wchar_t* text) {
    DATE value = 0;
    EXPECT_TRUE(pim::ParseDateText(text, value)) << text;
    return value;
}

// Takes over the BSTR: copies it by its stored length and frees it, so the caller must neither use
// nor free it afterwards. A NULL gives the empty text, so a test that cares about the difference
// has to look at the pointer first.
std::wstring TakeText(BSTR text) {
    std::wstring taken = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return taken;
}

std::wstring LastError() {
    wchar_t buffer[1024];
    PimStandinLastError(buffer, 1024);
    return buffer;
}

// An out pointer that the server must overwrite; never dereferenced.
template <class T>
T* Unset() {
    // 8 is neither NULL nor an address Windows gives out, so a test can tell an out pointer the
    // server left alone from one it set to NULL.
    return reinterpret_cast<T*>(static_cast<INT_PTR>(8));
}

// Loads the file through a store of its own, so the result is what is on disk and not what a
// server object holds. The record is returned by value because Find points into the local store,
// which ends with this function. An unknown oid gives a default record.
pim::Appointment StoredIn(const std::wstring& path, LONG oid) {
    pim::AppointmentStore store(path);
    pim::StoreError error;
    EXPECT_TRUE(store.Load(error));
    const pim::Appointment* appointment = store.Find(oid);
    return appointment ? *appointment : pim::Appointment();
}

// The factory as COM gets it, without going through the registry.
IClassFactory* Factory() {
    typedef HRESULT(STDAPICALLTYPE * GetClassObject)(REFCLSID, REFIID, void**);
    GetClassObject get = win32::FindExport<GetClassObject>(GetModuleHandleW(L"pimstore.dll"), "DllGetClassObject");
    IClassFactory* factory = nullptr;
    if (!get || FAILED(get(CLSID_Application, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return nullptr;
    return factory;
}

HRESULT CanUnloadNow() {
    typedef HRESULT(STDAPICALLTYPE * CanUnload)();
    CanUnload can = win32::FindExport<CanUnload>(GetModuleHandleW(L"pimstore.dll"), "DllCanUnloadNow");
    return can ? can() : E_FAIL;
}

std::wstring ServerPath() { return win32::ModulePath(GetModuleHandleW(L"pimstore.dll")); }

// A NULL name reads the default value of the key. A failure to open the key or to read the value
// gives the marker "(none)", so a test can check for absence with a plain text comparison.
std::wstring ReadRegistryText(HKEY root, const std::wstring& key, const wchar_t* name) {
    win32::RegistryKey opened;
    std::wstring value;
    if (opened.Open(root, key, KEY_READ) != ERROR_SUCCESS || opened.ReadText(name, value) != ERROR_SUCCESS)
        return L"(none)";
    return value;
}

// Sends this process's HKEY_LOCAL_MACHINE to a scratch key for as long as it lives.
class MachineKeyOverride {
public:
    // The process number in the name keeps test programs that run at the same time out of each
    // other's scratch key. The key is made under HKEY_CURRENT_USER, which is not redirected, so
    // the destructor can find it there by name.
    MachineKeyOverride() {
        m_name = L"Software\\Tarvix pim_tests " + std::to_wstring(GetCurrentProcessId());
        RegCreateKeyExW(HKEY_CURRENT_USER, m_name.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &m_key, NULL);
        // Stays false if the key could not be made or the override was refused. A test must assert
        // Active() before it registers or unregisters anything, or it would change the real
        // machine key.
        m_active = m_key && RegOverridePredefKey(HKEY_LOCAL_MACHINE, m_key) == ERROR_SUCCESS;
    }
    // The override is lifted first, with NULL, so that HKEY_LOCAL_MACHINE no longer leads to the
    // scratch key when its handle is closed and its tree deleted.
    ~MachineKeyOverride() {
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, NULL);
        if (m_key) RegCloseKey(m_key);
        RegDeleteTreeW(HKEY_CURRENT_USER, m_name.c_str());
    }
    bool Active() const { return m_active; }
    HKEY Key() const { return m_key; }

private:
    std::wstring m_name;
    HKEY m_key = NULL;
    bool m_active = false;
};

// Gives each test its own temporary folder, store file and COM initialization. The helpers that
// return an interface pass one reference to the test, which has to release it before TearDown
// counts the live objects.
class ServerTest : public testing::Test {
protected:
    TempFolder folder;
    // Built from folder, so it must stay declared after it: members are initialized in the order
    // of their declaration.
    std::wstring path = folder.File(L"calendar.json");

    void SetUp() override {
        // This puts the thread in a single-threaded apartment, which suits the server's
        // "Apartment" threading model, so COM can hand out the object itself and no proxy.
        // SUCCEEDED also accepts S_FALSE, the answer on a thread that is initialized already.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(NULL)));
        WriteFileBytes(path, ServedStore());
        PimStandinSetStore(path.c_str());
        // Faults, counts and the version text outlive the objects of a test, so what an earlier
        // test set would otherwise act on this one.
        PimStandinClearFaults();
        PimStandinResetCounts();
        PimStandinSetVersion(L"3.0");
    }

    void TearDown() override {
        // Whatever the path through a test, every object has gone with its last reference.
        EXPECT_EQ(PimStandinLiveObjects(), 0);
        PimStandinClearFaults();
        PimStandinSetStore(NULL);
        CoUninitialize();
    }

    // Creates the application straight from the factory, so most tests need no registration. The
    // factory can go at once, as the application does not depend on it. The result is not logged
    // on yet, which the Logon tests make use of.
    IPOutlookApp* NewApplication() {
        IClassFactory* factory = Factory();
        EXPECT_NE(factory, nullptr);
        if (!factory) return nullptr;
        IPOutlookApp* application = nullptr;
        EXPECT_EQ(factory->CreateInstance(NULL, IID_IPOutlookApp, reinterpret_cast<void**>(&application)), S_OK);
        factory->Release();
        return application;
    }

    // A failed Logon is recorded as a test failure, but the application is still returned, so the
    // test can go on and release it.
    IPOutlookApp* LoggedOn() {
        IPOutlookApp* application = NewApplication();
        if (application) {
            EXPECT_EQ(application->Logon(NULL), S_OK);
        }
        return application;
    }

    // GetItemFromOid hands out an IDispatch, and QueryInterface adds a second reference for the
    // typed interface. The first is released here, so the caller is left with exactly one. Null
    // comes back if either step gave nothing.
    IAppointment* Item(IPOutlookApp* application, CEOID oid) {
        IDispatch* item = nullptr;
        EXPECT_EQ(application->GetItemFromOid(oid, &item), S_OK);
        if (!item) return nullptr;
        IAppointment* appointment = nullptr;
        EXPECT_EQ(item->QueryInterface(IID_IAppointment, reinterpret_cast<void**>(&appointment)), S_OK);
        item->Release();
        return appointment;
    }

    pim::Appointment Stored(LONG oid) { return StoredIn(path, oid); }
};

TEST_F(ServerTest, CoCreateInstanceFindsTheRegisteredServer) {
    // Writes to the real machine key, because the activation below has to find the class there.
    // The test does not remove the registration afterwards.
    ASSERT_EQ(PimStandinRegisterServer(), S_OK);
    std::wstring server = std::wstring(kClassKey) + L"\\InprocServer32";
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, server, NULL), ServerPath());
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, server, L"ThreadingModel"), L"Apartment");

    IPOutlookApp* application = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Application, NULL, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                               reinterpret_cast<void**>(&application)),
              S_OK);
    // A second copy of the DLL, loaded from another path, would keep counters of its own and leave
    // this one at 0.
    EXPECT_EQ(PimStandinLiveObjects(), 1);  // this very module's object
    EXPECT_EQ(PimStandinCallCount(L"CoCreateInstance"), 1);
    application->Release();
}

// Why the server registers under HKLM: Wine's COM does not look at the current user's
// classes. A class registered there alone is not found at all; were it found, this
// module's factory would refuse the unknown class with CLASS_E_CLASSNOTAVAILABLE.
TEST_F(ServerTest, WinesComIgnoresTheCurrentUsersClasses) {
    const wchar_t userOnly[] = L"Software\\Classes\\CLSID\\{0B5E3B1A-6C2F-4D0E-9F55-7A0C1E2D3F40}";
    // The same identifier as in the key text above, in binary form; the two must be changed
    // together.
    const CLSID userClass = {0x0B5E3B1A, 0x6C2F, 0x4D0E, {0x9F, 0x55, 0x7A, 0x0C, 0x1E, 0x2D, 0x3F, 0x40}};
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(userOnly) + L"\\InprocServer32").c_str(), 0, NULL, 0,
                              KEY_SET_VALUE, NULL, &key, NULL),
              ERROR_SUCCESS);
    std::wstring module = ServerPath();
    // The size of a REG_SZ value is given in bytes and includes the closing null, hence one
    // character more than size().
    RegSetValueExW(key, NULL, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                   static_cast<DWORD>((module.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    IUnknown* object = nullptr;
    EXPECT_EQ(CoCreateInstance(userClass, NULL, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    if (object) object->Release();
    // This key lies in the user's real registry and not in a scratch key, so it has to go whatever
    // COM answered. The check above is an EXPECT for that reason too: an ASSERT would leave the
    // function before this line.
    RegDeleteTreeW(HKEY_CURRENT_USER, userOnly);
}

TEST_F(ServerTest, UnregisteringRemovesTheClassAndIsHarmlessTwice) {
    MachineKeyOverride machine;  // leaves the real registration to the other tests
    ASSERT_TRUE(machine.Active());
    ASSERT_EQ(PimStandinRegisterServer(), S_OK);
    std::wstring server = std::wstring(kClassKey) + L"\\InprocServer32";
    EXPECT_EQ(ReadRegistryText(machine.Key(), server, NULL), ServerPath());
    EXPECT_EQ(PimStandinUnregisterServer(), S_OK);
    EXPECT_EQ(ReadRegistryText(machine.Key(), server, NULL), L"(none)");
    HKEY key;
    EXPECT_EQ(RegOpenKeyExW(machine.Key(), kClassKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(PimStandinUnregisterServer(), S_OK);

    // The standard entry points do the same.
    typedef HRESULT(STDAPICALLTYPE * Entry)();
    HMODULE module = GetModuleHandleW(L"pimstore.dll");
    Entry registerServer = win32::FindExport<Entry>(module, "DllRegisterServer");
    Entry unregisterServer = win32::FindExport<Entry>(module, "DllUnregisterServer");
    ASSERT_TRUE(registerServer && unregisterServer);
    EXPECT_EQ(registerServer(), S_OK);
    EXPECT_EQ(ReadRegistryText(machine.Key(), server, NULL), ServerPath());
    EXPECT_EQ(unregisterServer(), S_OK);
    EXPECT_EQ(ReadRegistryText(machine.Key(), server, NULL), L"(none)");
}

// A registration left by another copy of the server, or one cut short, is written anew;
// one that is right already stays as it is.
TEST_F(ServerTest, RegisteringMendsAStaleRegistration) {
    struct Case {
        // nullptr stands for the right path, that of the loaded module, which is filled in below.
        const wchar_t* path;
        const wchar_t* threadingModel;  // NULL: the value is missing
    };
    // In turn: a wrong path, a missing threading model, a wrong threading model, and a server key
    // with both values right. The class description is not written in any of the four cases, so
    // the check for it at the end passes only if the registration adds it.
    const Case cases[] = {{L"C:\\elsewhere\\pimstore.dll", L"Apartment"},
                          {nullptr, nullptr},
                          {nullptr, L"Free"},
                          {nullptr, L"Apartment"}};
    for (const Case& c : cases) {
        // Each round gets an empty scratch key. The destructor deletes the tree at the end of the
        // round, and the next round makes it again under the same name, so no case sees what an
        // earlier one registered.
        MachineKeyOverride machine;
        ASSERT_TRUE(machine.Active());
        std::wstring server = std::wstring(kClassKey) + L"\\InprocServer32";
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(machine.Key(), server.c_str(), 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL),
                  ERROR_SUCCESS);
        std::wstring path = c.path != nullptr ? c.path : ServerPath();
        RegSetValueExW(key, NULL, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
        if (c.threadingModel != nullptr)
            RegSetValueExW(key, L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.threadingModel),
                           static_cast<DWORD>((wcslen(c.threadingModel) + 1) * sizeof(wchar_t)));
        RegCloseKey(key);

        EXPECT_EQ(PimStandinRegisterServer(), S_OK);
        EXPECT_EQ(ReadRegistryText(machine.Key(), server, NULL), ServerPath());
        EXPECT_EQ(ReadRegistryText(machine.Key(), server, L"ThreadingModel"), L"Apartment");
        EXPECT_EQ(ReadRegistryText(machine.Key(), kClassKey, NULL), L"Pocket Outlook application (stand-in)");
    }
}

TEST_F(ServerTest, TheClassFactoryServesOnlyTheApplication) {
    typedef HRESULT(STDAPICALLTYPE * GetClassObject)(REFCLSID, REFIID, void**);
    GetClassObject get = win32::FindExport<GetClassObject>(GetModuleHandleW(L"pimstore.dll"), "DllGetClassObject");
    ASSERT_NE(get, nullptr);
    void* object = Unset<void>();
    EXPECT_EQ(get(IID_IAppointment, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);

    EXPECT_EQ(CanUnloadNow(), S_OK);
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    object = Unset<void>();
    EXPECT_EQ(factory->CreateInstance(Unset<IUnknown>(), IID_IPOutlookApp, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    object = Unset<void>();
    EXPECT_EQ(factory->CreateInstance(NULL, IID_IAppointment, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(PimStandinLiveObjects(), 0);

    IPOutlookApp* application = nullptr;
    ASSERT_EQ(factory->CreateInstance(NULL, IID_IPOutlookApp, reinterpret_cast<void**>(&application)), S_OK);
    factory->Release();
    EXPECT_EQ(CanUnloadNow(), S_FALSE);  // the application still lives
    application->Release();
    EXPECT_EQ(CanUnloadNow(), S_OK);

    factory = Factory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    factory = Factory();
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
    EXPECT_EQ(CanUnloadNow(), S_OK);
}

TEST_F(ServerTest, ReferencesAreCountedAndTheLastReleaseFrees) {
    IPOutlookApp* application = LoggedOn();
    ASSERT_NE(application, nullptr);
    // Creation gave the first reference, so this is the second. The IDispatch taken next is the
    // third, and its Release goes back to 2, which shows that both interfaces share one count.
    EXPECT_EQ(application->AddRef(), 2u);
    IDispatch* asDispatch = nullptr;
    ASSERT_EQ(application->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&asDispatch)), S_OK);
    EXPECT_EQ(asDispatch->Release(), 2u);
    EXPECT_EQ(application->Release(), 1u);

    IDispatch* item = nullptr;
    ASSERT_EQ(application->GetItemFromOid(1, &item), S_OK);
    void* other = Unset<void>();
    EXPECT_EQ(item->QueryInterface(IID_IRecurrencePattern, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(item->QueryInterface(IID_IPOutlookApp, &other), E_NOINTERFACE);
    IAppointment* appointment = nullptr;
    ASSERT_EQ(item->QueryInterface(IID_IAppointment, reinterpret_cast<void**>(&appointment)), S_OK);
    EXPECT_EQ(item->Release(), 1u);
    // The application and the appointment. The IDispatch and the IAppointment were two views of
    // one object and do not count twice.
    EXPECT_EQ(PimStandinLiveObjects(), 2);

    // The pattern keeps its appointment alive, whichever goes first.
    IRecurrencePattern* pattern = nullptr;
    ASSERT_EQ(appointment->GetRecurrencePattern(&pattern), S_OK);
    EXPECT_EQ(PimStandinLiveObjects(), 3);
    // The one reference left is the pattern's own, so the appointment is still there for
    // get_StartTime to read from. Releasing the pattern then frees both, and the live count drops
    // from 3 to 1.
    EXPECT_EQ(appointment->Release(), 1u);
    EXPECT_EQ(PimStandinLiveObjects(), 3);
    DATE start = 0;
    EXPECT_EQ(pattern->get_StartTime(&start), S_OK);
    EXPECT_EQ(start, Date(L"2024-03-05 09:05"));
    EXPECT_EQ(pattern->Release(), 0u);
    EXPECT_EQ(PimStandinLiveObjects(), 1);

    UINT count = 7;
    // Late binding is not offered: the IDispatch methods refuse, and callers must use the typed
    // interface methods.
    EXPECT_EQ(application->GetTypeInfoCount(&count), E_NOTIMPL);
    EXPECT_EQ(application->Invoke(0, IID_NULL, 0, 0, NULL, NULL, NULL, NULL), E_NOTIMPL);
    EXPECT_EQ(application->Release(), 0u);
}

TEST_F(ServerTest, VersionTextIsConfigurable) {
    IPOutlookApp* application = LoggedOn();
    ASSERT_NE(application, nullptr);
    const wchar_t* const versions[] = {L"3.0", L"5.02", L"", nullptr};
    for (const wchar_t* version : versions) {
        PimStandinSetVersion(version);
        BSTR text = Unset<OLECHAR>();
        EXPECT_EQ(application->get_Version(&text), S_OK);
        if (version) {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(TakeText(text), version);
        } else {
            // A version set to NULL comes out as a NULL BSTR, still with S_OK, so a caller has to
            // check the pointer as well as the status.
            EXPECT_EQ(text, nullptr);
        }
    }
    EXPECT_EQ(application->Logoff(), S_OK);
    application->Release();
}

TEST_F(ServerTest, ItemsAreOfTheFileAsItIsWhenTheyAreAskedFor) {
    IPOutlookApp* application = LoggedOn();
    ASSERT_NE(application, nullptr);
    // Another program changes the store after Logon: the item shows the change.
    pim::AppointmentStore other(path);
    pim::StoreError error;
    ASSERT_TRUE(other.Update(
        [](pim::AppointmentStore& s) {
            s.Find(1)->subject = L"Moved flight";
            return true;
        },
        error))
        << win32::ToUtf8(error.message);
    IAppointment* flight = Item(application, 1);
    ASSERT_NE(flight, nullptr);
    BSTR text = nullptr;
    EXPECT_EQ(flight->get_Subject(&text), S_OK);
    EXPECT_EQ(TakeText(text), L"Moved flight");
    flight->Release();
    // One written in place, to the same size, is seen as well: by the time of the write
    // (later than the clock's tick, which file times count in).
    Sleep(50);
    std::string bytes = ReadFileBytes(path);
    const size_t at = bytes.find("Moved flight");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 12, "Moved plane!");
    // OPEN_EXISTING without truncation overwrites the bytes of the same file. No new file takes
    // its place and the size stays equal, which leaves the write time as the sign of the change.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, NULL));
    CloseHandle(file);
    flight = Item(application, 1);
    ASSERT_NE(flight, nullptr);
    EXPECT_EQ(flight->get_Subject(&text), S_OK);
    EXPECT_EQ(TakeText(text), L"Moved plane!");
    flight->Release();
    application->Release();
}

TEST_F(ServerTest, LogonNeedsAStoreThatCanBeRead) {
    WriteFileBytes(path, "{\"format\": \"tarvix-pim-store\",\n \"version\": 1,\n}");
    IPOutlookApp* application = NewApplication();
    ASSERT_NE(application, nullptr);
    EXPECT_TRUE(FAILED(application->Logon(NULL)));
    EXPECT_NE(LastError().find(L"is damaged at line 3"), std::wstring::npos) << LastError();
    IDispatch* item = Unset<IDispatch>();
    // After a failed Logon the application counts as logged off. That has a status of its own, so
    // a caller can tell it from an item that does not exist.
    EXPECT_EQ(application->GetItemFromOid(1, &item), E_UNEXPECTED);
    EXPECT_EQ(item, nullptr);
    application->Release();

    // A store that does not exist yet is an empty calendar.
    PimStandinSetStore(folder.File(L"new.json").c_str());
    application = LoggedOn();
    ASSERT_NE(application, nullptr);
    item = Unset<IDispatch>();
    // The missing file did not stop the Logon, which LoggedOn checks for S_OK; the failure comes
    // only when an item is asked for.
    EXPECT_TRUE(FAILED(application->GetItemFromOid(1, &item)));
    EXPECT_EQ(item, nullptr);
    application->Release();
}

TEST_F(ServerTest, UnknownObjectIdentifiersHandOutNothing) {
    IPOutlookApp* application = LoggedOn();
    ASSERT_NE(application, nullptr);
    // The store holds 1 and 2. CEOID is unsigned while the records use a signed LONG, so
    // 0x80000001 and 0xFFFFFFFF turn negative when converted and must still match nothing.
    const CEOID unknown[] = {0, 3, 99, 0x7FFFFFFF, 0x80000001u, 0xFFFFFFFFu};
    for (CEOID oid : unknown) {
        IDispatch* item = Unset<IDispatch>();
        EXPECT_TRUE(FAILED(application->GetItemFromOid(oid, &item))) << oid;
        EXPECT_EQ(item, nullptr);
    }
    // A missing item is no failure of the store: the caller reports it.
    EXPECT_EQ(LastError(), L"");
    // Identifier 1 exists, so the null pointer alone is the reason for the refusal.
    EXPECT_EQ(application->GetItemFromOid(1, nullptr), E_POINTER);
    application->Release();
}

TEST_F(ServerTest, AnAppointmentShowsItsRecord) {
    IPOutlookApp* application = LoggedOn();
    ASSERT_NE(application, nullptr);
    IAppointment* flight = Item(application, 1);
    IAppointment* holiday = Item(application, 2);
    ASSERT_TRUE(flight && holiday);
    LONG oid = 0;
    EXPECT_EQ(flight->get_Oid(&oid), S_OK);
    EXPECT_EQ(oid, 1);
    BSTR text = nullptr;
    EXPECT_EQ(flight->get_Subject(&text), S_OK);
    EXPECT_EQ(TakeText(text), L"Flight");
    EXPECT_EQ(flight->get_Location(&text), S_OK);
    EXPECT_EQ(TakeText(text), L"Gate 4");
    // The holiday has no location in the file. That is no error: the getter succeeds and the text
    // is empty.
    EXPECT_EQ(holiday->get_Location(&text), S_OK);
    EXPECT_EQ(TakeText(text), L"");
    DATE when = 0;
    EXPECT_EQ(flight->get_Start(&when), S_OK);
    EXPECT_EQ(when, Date(L"2024-03-05 09:05"));
    EXPECT_EQ(flight->get_End(&when), S_OK);
    EXPECT_EQ(when, Date(L"2024-03-05 10:30"));
    // 7 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, which is 0, so the check proves
    // that the getter wrote the flag.
    VARIANT_BOOL flag = 7;
    EXPECT_EQ(flight->get_AllDayEvent(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    EXPECT_EQ(flight->get_IsRecurring(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
    EXPECT_EQ(holiday->get_AllDayEvent(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
    EXPECT_EQ(holiday->get_IsRecurring(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE);
    flight->Release();
    holiday->Release();
    application->Release();
}

TEST_F(ServerTest, ChangesStayInTheObjectUntilSave) {
    IPOutlookApp* application = LoggedOn();
    ASSERT_NE(application, nullptr);
    IAppointment* flight = Item(application, 1);
    ASSERT_NE(flight, nullptr);
    BSTR location = SysAllocString(L"Gate 9 \x2192 Z\x00FCrich");
    EXPECT_EQ(flight->put_Location(location), S_OK);
    SysFreeString(location);
    DATE moved = Date(L"2024-03-05 17:05");
    EXPECT_EQ(flight->put_Start(moved), S_OK);
    EXPECT_EQ(ReadFileBytes(path), ServedStore());

    BSTR text = nullptr;
    EXPECT_EQ(flight->get_Location(&text), S_OK);
    EXPECT_EQ(TakeText(text), L"Gate 9 \x2192 Z\x00FCrich");
    EXPECT_EQ(flight->Save(), S_OK);

    pim::Appointment stored = Stored(1);
    EXPECT_EQ(stored.location, L"Gate 9 \x2192 Z\x00FCrich");
    EXPECT_EQ(pim::FormatDateText(stored.start), L"2024-03-05 17:05:00");
    EXPECT_EQ(stored.subject, L"Flight");
    // The end moved with the start: the flight still takes 1 h 25 min.
    EXPECT_EQ(pim::FormatDateText(stored.end), L"2024-03-05 18:30:00");
    EXPECT_EQ(MemberValues(stored.extra), nlohmann::json::parse(R"({"ical": "UID:1"})"));
    EXPECT_EQ(Stored(2).subject, L"Holiday");
    flight->Release();
    application->Release();
}

// The add-in moves a series as typed on the wrong clock: its moved occurrences were
// typed on the same clock and move with it; other changes leave them where they are.
TEST_F(ServerTest, MovingASeriesMovesItsExceptionsByTheSameShift) {
    WriteFileBytes(path, StoreText("\n    {\"oid\": 1, \"subject\": \"Standup\", \"start\": \"2024-01-08 10:00\", "
                                   "\"end\": \"2024-01-08 11:00\",\n"
                                   "     \"recurring\": true, \"exceptions\": [\n"
                                   "      {\"originalStart\": \"2024-01-15 10:00\", \"start\": \"2024-01-15 15:00\", "
                                   "\"end\": \"2024-01-15 16:00\"},\n"
                                   "      {\"originalStart\": \"2024-01-22 10:00\", \"start\": \"2024-01-23 09:30\", "
                                   "\"end\": \"2024-01-23 10:00\"}]}\n  "));
    IPOutlookApp* application = LoggedOn();
    ASSERT_NE(application, nullptr);
    IAppointment* standup = Item(application, 1);
    ASSERT_NE(standup, nullptr);
    BSTR location = SysAllocString(L"-->Tokyo - 10:00 (235)");
    EXPECT_EQ(standup->put_Location(location), S_OK);
    SysFreeString(location);
    EXPECT_EQ(standup->Save(), S_OK);
    // This first Save changed just the location. With the start unmoved there is no shift, so the
    // exceptions must stay in place.
    EXPECT_EQ(pim::FormatDateText(Stored(1).exceptions[0].start), L"2024-01-15 15:00:00");

    // From 10:00 to 02:00 the shift is minus eight hours, and the three times of each exception
    // move by it. The first goes from 15:00 to 07:00; the second, itself moved to another day,
    // goes from 09:30 to 01:30 on the 23rd. The original start moves along, so it still names an
    // occurrence of the series at its new time.
    EXPECT_EQ(standup->put_Start(Date(L"2024-01-08 02:00")), S_OK);
    // The second Save of the same object. The first one must have brought the object in step with
    // the file, or its own earlier write could pass for another program's change.
    EXPECT_EQ(standup->Save(), S_OK);
    const pim::Appointment stored = Stored(1);
    ASSERT_EQ(stored.exceptions.size(), 2u);
    const wchar_t* const expected[][3] = {{L"2024-01-15 02:00:00", L"2024-01-15 07:00:00", L"2024-01-15 08:00:00"},
                                          {L"2024-01-22 02:00:00", L"2024-01-23 01:30:00", L"2024-01-23 02:00:00"}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(pim::FormatDateText(stored.exceptions[i].originalStart), expected[i][0]);
        EXPECT_EQ(pim::FormatDateText(stored.exceptions[i].start), expected[i][1]);
        EXPECT_EQ(pim::FormatDateText(stored.exceptions[i].end), expected[i][2]);
    }
    standup->Release();
    application->Release();
}

// A lost update otherwise: the object was read before another program's change and would
// write its own fields over it.
TEST_F(ServerTest, SaveFailsWhenAnotherProgramChangedTheAppointmentSinceItWasRead) {
    IPOutlookApp* application = LoggedOn();
    ASSERT_NE(application, nullptr);
    // Both items are read before the outside change, but that change touches just the first
    // record. So one Save has to meet a conflict and the other not.
    IAppointment* flight = Item(application, 1);
    IAppointment* holiday = Item(application, 2);
    ASSERT_TRUE(flight && holiday);
    pim::AppointmentStore other(path);
    pim::StoreError error;
    ASSERT_TRUE(other.Update(
        [](pim::AppointmentStore& s) {
            s.Find(1)->location = L"Room 5 (moved)";
            s.Find(1)->start += 2.0 / 24;
            return true;
        },
        error));
    std::string edited = ReadFileBytes(path);
    BSTR location = SysAllocString(L"Gate 12");
    EXPECT_EQ(flight->put_Location(location), S_OK);
    EXPECT_EQ(holiday->put_Location(location), S_OK);
    SysFreeString(location);
    EXPECT_EQ(flight->Save(), E_FAIL);
    EXPECT_EQ(LastError(), L"The appointment 1 in " + path +
                               L" was changed by another program after it was read; its change is kept and this one"
                               L" was not saved.");
    // The refused Save left the file byte for byte as the other program wrote it, so no part of
    // the record was merged either.
    EXPECT_EQ(ReadFileBytes(path), edited);
    EXPECT_EQ(Stored(1).location, L"Room 5 (moved)");

    // Another appointment of the store was not changed: its save goes through.
    EXPECT_EQ(holiday->Save(), S_OK);
    EXPECT_EQ(Stored(2).location, L"Gate 12");
    // Read again, the appointment takes the change.
    flight->Release();
    flight = Item(application, 1);
    ASSERT_NE(flight, nullptr);
    // The pending location went with the released object, so it has to be put again on the newly
    // read one.
    location = SysAllocString(L"Gate 12");
    EXPECT_EQ(flight->put_Location(location), S_OK);
    SysFreeString(location);
    EXPECT_EQ(flight->Save(), S_OK);
    EXPECT_EQ(Stored(1).location, L"Gate 12");
    flight->Release();
    holiday->Release();
    application->Release();
}

// Changed by hand (or by a program that does not count revisions) while the dialog was
// open: the revision is the same, the appointment is not.
TEST_F(ServerTest, SaveFailsWhenTheStoredAppointmentDiffersInAnyField) {
    const struct {
        const char* field;
        const char* was;
        const char* now;
    } edits[] = {{"location", "\"Gate 4\"", "\"Gate 9\""},
                 {"start", "\"start\": \"2024-03-05 09:05:00\"", "\"start\": \"2024-03-05 11:05:00\""},
                 {"an unmodelled member", "\"UID:1\"", "\"UID:7\""}};
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.field);
        WriteFileBytes(path, ServedStore());
        IPOutlookApp* application = LoggedOn();
        ASSERT_NE(application, nullptr);
        IAppointment* flight = Item(application, 1);
        ASSERT_NE(flight, nullptr);
        Sleep(50);  // past the clock's tick, which file times count in
        std::string edited = ServedStore();
        edited.replace(edited.find(edit.was), std::strlen(edit.was), edit.now);
        WriteFileBytes(path, edited);
        BSTR subject = SysAllocString(L"Flight to Tokyo");
        EXPECT_EQ(flight->put_Subject(subject), S_OK);
        SysFreeString(subject);
        EXPECT_EQ(flight->Save(), E_FAIL);
        EXPECT_EQ(LastError(), L"The appointment 1 in " + path +
                                   L" was changed by another program after it was read; its change is kept and this"
                                   L" one was not saved.");
        EXPECT_EQ(ReadFileBytes(path), edited);
        flight->Release();
        application->Release();
    }
}

// In the host's process the object model serves what the host has read, as long as the
// file is still the one it read; after another program's change it reads the file itself.
TEST_F(ServerTest, TheHostsReadingOfTheStoreServesWhileTheFileStaysTheSame) {
    pim::AppointmentStore host(path);
    pim::StoreError error;
    ASSERT_TRUE(host.Load(error)) << win32::ToUtf8(error.message);
    host.Find(1)->subject = L"As the host read it";  // in memory only, to tell the readings apart
    PimStandinServeStore(&host);
    IPOutlookApp* application = LoggedOn();
    ASSERT_NE(application, nullptr);
    IAppointment* flight = Item(application, 1);
    ASSERT_NE(flight, nullptr);
    BSTR text = nullptr;
    EXPECT_EQ(flight->get_Subject(&text), S_OK);
    EXPECT_EQ(TakeText(text), L"As the host read it");
    flight->Release();

    pim::AppointmentStore other(path);
    ASSERT_TRUE(other.Update(
        [](pim::AppointmentStore& s) {
            s.Find(1)->location = L"Gate 9";
            return true;
        },
        error));
    flight = Item(application, 1);
    ASSERT_NE(flight, nullptr);
    EXPECT_EQ(flight->get_Subject(&text), S_OK);
    EXPECT_EQ(TakeText(text), L"Flight");
    EXPECT_EQ(flight->get_Location(&text), S_OK);
    EXPECT_EQ(TakeText(text), L"Gate 9");
    flight->Release();
    application->Release();
    PimStandinServeStore(NULL);
}

TEST_F(ServerTest, SaveFailsWhenTheRecordOrTheStoreCannotTakeIt) {
    IPOutlookApp* application = LoggedOn();
    ASSERT_NE(application, nullptr);
    IAppointment* flight = Item(application, 1);
    IAppointment* holiday = Item(application, 2);
    ASSERT_TRUE(flight && holiday);
    BSTR location = SysAllocString(L"elsewhere");
    flight->put_Location(location);
    holiday->put_Location(location);
    SysFreeString(location);

    // The attribute blocks writing but not reading, so the failure comes from storing the record
    // and not from loading it.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(FAILED(flight->Save()));
    EXPECT_NE(LastError().find(L"read-only"), std::wstring::npos) << LastError();
    EXPECT_EQ(ReadFileBytes(path), ServedStore());
    // Lifted before the next step, since the other program's update has to write the same file.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));

    pim::AppointmentStore other(path);
    pim::StoreError error;
    ASSERT_TRUE(other.Update([](pim::AppointmentStore& s) { return s.Remove(2); }, error));
    std::string withoutHoliday = ReadFileBytes(path);
    // Save must not bring the removed record back: it fails, and the file stays as the removal
    // left it.
    EXPECT_TRUE(FAILED(holiday->Save()));
    EXPECT_NE(LastError().find(L"no longer in"), std::wstring::npos) << LastError();
    EXPECT_EQ(ReadFileBytes(path), withoutHoliday);

    EXPECT_EQ(flight->Save(), S_OK);  // the pending change was kept
    EXPECT_EQ(Stored(1).location, L"elsewhere");
    flight->Release();
    holiday->Release();
    application->Release();
}

TEST_F(ServerTest, EveryAppointmentHasAPatternWhoseStartIsSavedWithIt) {
    IPOutlookApp* application = LoggedOn();
    ASSERT_NE(application, nullptr);
    IAppointment* flight = Item(application, 1);  // not recurring
    ASSERT_NE(flight, nullptr);
    IRecurrencePattern* pattern = Unset<IRecurrencePattern>();
    ASSERT_EQ(flight->GetRecurrencePattern(&pattern), S_OK);
    ASSERT_NE(pattern, nullptr);
    DATE start = 0;
    EXPECT_EQ(pattern->get_StartTime(&start), S_OK);
    EXPECT_EQ(start, Date(L"2024-03-05 09:05"));
    DATE midnight = Date(L"2024-03-05 00:00");
    EXPECT_EQ(pattern->put_StartTime(midnight), S_OK);
    EXPECT_EQ(pim::FormatDateText(Stored(1).patternStart), L"2024-03-05 09:05:00");
    // The pattern can go before the Save, because put_StartTime changed the appointment it belongs
    // to and Save is a method of that appointment.
    pattern->Release();
    EXPECT_EQ(flight->Save(), S_OK);
    EXPECT_EQ(pim::FormatDateText(Stored(1).patternStart), L"2024-03-05 00:00:00");
    // The pattern start and the appointment's own start are separate fields: setting the pattern
    // to midnight leaves the 09:05 start alone.
    EXPECT_EQ(pim::FormatDateText(Stored(1).start), L"2024-03-05 09:05:00");
    flight->Release();
    application->Release();
}

TEST_F(ServerTest, TimesAndPointersThatCannotBeUsedAreRefused) {
    IPOutlookApp* application = LoggedOn();
    ASSERT_NE(application, nullptr);
    IAppointment* flight = Item(application, 1);
    ASSERT_NE(flight, nullptr);
    IRecurrencePattern* pattern = nullptr;
    ASSERT_EQ(flight->GetRecurrencePattern(&pattern), S_OK);
    // Not a number, infinity, a day far past the year 9999 and one far before the year 100. None
    // has a date text, so the put methods must refuse them at once and not leave the trouble to
    // Save.
    const double unusable[] = {std::nan(""), HUGE_VAL, 1e10, -1e7};
    for (double value : unusable) {
        EXPECT_EQ(flight->put_Start(value), E_INVALIDARG);
        EXPECT_EQ(flight->put_End(value), E_INVALIDARG);
        EXPECT_EQ(pattern->put_StartTime(value), E_INVALIDARG);
    }
    DATE start = 0;
    // The refused calls must leave the former value in place, not a half-made change.
    EXPECT_EQ(flight->get_Start(&start), S_OK);
    EXPECT_EQ(start, Date(L"2024-03-05 09:05"));

    EXPECT_EQ(flight->get_Oid(nullptr), E_POINTER);
    EXPECT_EQ(flight->get_Subject(nullptr), E_POINTER);
    EXPECT_EQ(flight->get_Location(nullptr), E_POINTER);
    EXPECT_EQ(flight->get_Start(nullptr), E_POINTER);
    EXPECT_EQ(flight->get_End(nullptr), E_POINTER);
    EXPECT_EQ(flight->get_AllDayEvent(nullptr), E_POINTER);
    EXPECT_EQ(flight->get_IsRecurring(nullptr), E_POINTER);
    EXPECT_EQ(flight->GetRecurrencePattern(nullptr), E_POINTER);
    EXPECT_EQ(pattern->get_StartTime(nullptr), E_POINTER);
    EXPECT_EQ(application->get_Version(nullptr), E_POINTER);
    // Index 4 has a zone, so the null pointer alone is the reason for the refusal.
    EXPECT_EQ(application->GetTimeZoneInformationFromIndex(4, nullptr), E_POINTER);

    // A NULL text is the empty text.
    EXPECT_EQ(flight->put_Location(nullptr), S_OK);
    BSTR text = Unset<OLECHAR>();
    EXPECT_EQ(flight->get_Location(&text), S_OK);
    EXPECT_EQ(TakeText(text), L"");
    pattern->Release();
    flight->Release();
    application->Release();
}

// An expected row of the zone table. The bias is in minutes and is what must be added to local
// time to get UTC, so it is positive west of Greenwich: Tokyo, nine hours ahead, has -540.
struct KnownZone {
    int index;
    const wchar_t* standardName;
    LONG bias;
};

TEST_F(ServerTest, ZonesComeFromThePlatformsTimeZoneTable) {
    IPOutlookApp* application = LoggedOn();
    ASSERT_NE(application, nullptr);
    const KnownZone zones[] = {
        {2, L"Hawaiian Standard Time", 600},      {4, L"Pacific Standard Time", 480},
        {35, L"Eastern Standard Time", 300},      {85, L"GMT Standard Time", 0},
        {110, L"W. Europe Standard Time", -60},   {190, L"India Standard Time", -330},
        {235, L"Tokyo Standard Time", -540},      {290, L"New Zealand Standard Time", -720},
    };
    for (const KnownZone& zone : zones) {
        TIME_ZONE_INFORMATION record;
        // The fill makes a field the server did not write stand out. StandardBias is expected to
        // be 0, which a zeroed record would show even if it had been left alone.
        memset(&record, 0x5A, sizeof record);
        ASSERT_EQ(application->GetTimeZoneInformationFromIndex(zone.index, &record), S_OK) << zone.index;
        EXPECT_STREQ(record.StandardName, zone.standardName);
        EXPECT_EQ(record.Bias, zone.bias) << zone.index;
        EXPECT_EQ(record.StandardBias, 0) << zone.index;
    }

    TIME_ZONE_INFORMATION pacific;
    ASSERT_EQ(application->GetTimeZoneInformationFromIndex(4, &pacific), S_OK);
    EXPECT_STREQ(pacific.DaylightName, L"Pacific Daylight Time");
    // Added to the bias in summer: 480 - 60 gives 420 minutes, seven hours behind UTC.
    EXPECT_EQ(pacific.DaylightBias, -60);
    EXPECT_EQ(pacific.StandardDate.wMonth, 11);  // first Sunday of November
    // In a rule of this kind wDay counts the occurrences of the weekday in the month and is no day
    // of the month, so 1 here and 2 below mean the first and the second.
    EXPECT_EQ(pacific.StandardDate.wDay, 1);
    EXPECT_EQ(pacific.DaylightDate.wMonth, 3);  // second Sunday of March
    EXPECT_EQ(pacific.DaylightDate.wDay, 2);

    // A zone whose key later versions of Windows renamed is found under either name.
    TIME_ZONE_INFORMATION mexico;
    EXPECT_EQ(application->GetTimeZoneInformationFromIndex(30, &mexico), S_OK);
    // The bias is the same under both names. It is checked in place of the name, which depends on
    // the version of Windows.
    EXPECT_EQ(mexico.Bias, 360);
    application->Release();
}

TEST_F(ServerTest, AnIndexWithoutAZoneFailsAndLeavesTheRecord) {
    IPOutlookApp* application = LoggedOn();
    ASSERT_NE(application, nullptr);
    // The indexes have gaps: 4 has a zone, 5 and 6 next to it have none. Negative and extreme
    // values must end in the same refusal, without an overflow or a read outside the table.
    const int noZone[] = {5, 6, 301, -1, 1000, INT_MIN, INT_MAX};
    for (int index : noZone) {
        TIME_ZONE_INFORMATION record, untouched;
        memset(&record, 0x5A, sizeof record);
        // Copied with all its bytes, padding included, so the memcmp below shows even a single
        // byte written by a failed call.
        memcpy(&untouched, &record, sizeof record);
        EXPECT_EQ(application->GetTimeZoneInformationFromIndex(index, &record), E_INVALIDARG) << index;
        EXPECT_EQ(memcmp(&record, &untouched, sizeof record), 0);
    }
    {
        MachineKeyOverride machine;  // a platform that does not know the zone
        ASSERT_TRUE(machine.Active());
        TIME_ZONE_INFORMATION record, untouched;
        memset(&record, 0x5A, sizeof record);
        memcpy(&untouched, &record, sizeof record);
        // The index is a known one, but its key is missing under the empty scratch key. The
        // registry's own error is passed on, so a caller can tell this from a bad index.
        EXPECT_EQ(application->GetTimeZoneInformationFromIndex(235, &record), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(memcmp(&record, &untouched, sizeof record), 0);
    }
    application->Release();
}

// The fault plan: one probe per operation, which calls it on live objects and tells
// whether its work was done.
struct Outcome {
    // What the probed call returned, which has to be exactly the planned status.
    HRESULT status;
    // Judged by the effect and not by the status: the value arrived, the change can be read back,
    // or, for Save, the file holds it.
    bool worked;
    // True if the call left no result for its caller: an interface or text pointer is NULL, a
    // number keeps its preset value. Probes that do not check this set it to true.
    bool handedOutNothing;
};

// What a probe works on. The pointers are borrowed: the test makes them anew for each operation
// and status and releases them itself, so a probe may log off or change the appointment without
// spoiling the next round.
struct Objects {
    IClassFactory* factory;
    IPOutlookApp* application;
    IAppointment* appointment;
    std::wstring storePath;
};

// A plain function pointer is enough, because the lambdas in the table capture nothing and convert
// to it.
typedef Outcome (*Probe)(Objects&);

// A time that differs from the stored start and end, so reading it back shows that a put worked.
// The fraction .75 is exact in binary, which allows a comparison with ==.
const DATE kMoved = 45400.75;

// Judges a call that hands out an interface by telling three states apart: a real object, which
// counts as work done and is released here; the marker, which means the server did not write the
// pointer; and NULL, which a failed call has to leave.
template <class T>
Outcome Handed(HRESULT status, T* out) {
    bool real = out != nullptr && out != Unset<T>();
    if (real) out->Release();
    return {status, real, out == nullptr};
}

// The same judgement for a text. The marker is ruled out before the text is read, and a real text
// is compared before it is freed.
Outcome Text(HRESULT status, BSTR text, const wchar_t* expected) {
    bool real = text != nullptr && text != Unset<OLECHAR>();
    bool worked = real && std::wstring(text) == expected;
    if (real) SysFreeString(text);
    return {status, worked, text == nullptr};
}

// Reads the pending value back through the object. In the put_Location probe the fault is planned
// for that operation alone, so this getter still tells the truth.
std::wstring CurrentLocation(IAppointment* appointment) {
    BSTR text = nullptr;
    appointment->get_Location(&text);
    return TakeText(text);
}

// The name goes both to the fault plan and to the call count, so it must be spelled exactly as the
// server knows it.
struct FaultCase {
    const wchar_t* operation;
    Probe probe;
};

// One row for each operation that gets a planned fault. A probe calls that operation and then
// looks for its effect through others, which have no fault planned and work normally. It must
// release what it obtains, because the test counts the live objects after each round.
const FaultCase kFaultCases[] = {
    {L"CoCreateInstance",
     [](Objects& o) {
         IPOutlookApp* made = Unset<IPOutlookApp>();
         // The server applies and counts "CoCreateInstance" in its factory, so a direct call to
         // CreateInstance meets the fault without COM or a registration.
         HRESULT status = o.factory->CreateInstance(NULL, IID_IPOutlookApp, reinterpret_cast<void**>(&made));
         return Handed(status, made);
     }},
    {L"Logon",
     [](Objects& o) {
         IPOutlookApp* fresh = nullptr;
         o.factory->CreateInstance(NULL, IID_IPOutlookApp, reinterpret_cast<void**>(&fresh));
         HRESULT status = fresh->Logon(NULL);
         IDispatch* item = nullptr;
         // Items are handed out only after a Logon that took effect, so this call shows what
         // really happened, whatever status Logon reported.
         bool loggedOn = SUCCEEDED(fresh->GetItemFromOid(1, &item));
         if (item) item->Release();
         fresh->Release();
         return Outcome{status, loggedOn, true};
     }},
    {L"Logoff",
     [](Objects& o) {
         HRESULT status = o.application->Logoff();
         IDispatch* item = nullptr;
         // E_UNEXPECTED is the answer of an application that is not logged on. Any other result
         // means that the Logoff had no effect.
         bool loggedOff = o.application->GetItemFromOid(1, &item) == E_UNEXPECTED;
         if (item) item->Release();
         return Outcome{status, loggedOff, true};
     }},
    {L"get_Version",
     [](Objects& o) {
         BSTR text = Unset<OLECHAR>();
         HRESULT status = o.application->get_Version(&text);
         return Text(status, text, L"3.0");
     }},
    {L"GetItemFromOid",
     [](Objects& o) {
         IDispatch* item = Unset<IDispatch>();
         HRESULT status = o.application->GetItemFromOid(1, &item);
         return Handed(status, item);
     }},
    {L"GetTimeZoneInformationFromIndex",
     [](Objects& o) {
         TIME_ZONE_INFORMATION record = {};
         HRESULT status = o.application->GetTimeZoneInformationFromIndex(235, &record);
         // The record starts zeroed, so -540, the bias of Tokyo, can come only from the call.
         return Outcome{status, record.Bias == -540, true};
     }},
    {L"get_Oid",
     [](Objects& o) {
         // -7 is no identifier in the store: it shows that a failed call wrote nothing.
         LONG oid = -7;
         HRESULT status = o.appointment->get_Oid(&oid);
         return Outcome{status, oid == 1, oid == -7};
     }},
    {L"get_Subject",
     [](Objects& o) {
         BSTR text = Unset<OLECHAR>();
         HRESULT status = o.appointment->get_Subject(&text);
         return Text(status, text, L"Flight");
     }},
    {L"put_Subject",
     [](Objects& o) {
         BSTR text = SysAllocString(L"Changed");
         HRESULT status = o.appointment->put_Subject(text);
         SysFreeString(text);
         BSTR now = nullptr;
         o.appointment->get_Subject(&now);
         return Outcome{status, TakeText(now) == L"Changed", true};
     }},
    {L"get_Location",
     [](Objects& o) {
         BSTR text = Unset<OLECHAR>();
         HRESULT status = o.appointment->get_Location(&text);
         return Text(status, text, L"Gate 4");
     }},
    {L"put_Location",
     [](Objects& o) {
         BSTR text = SysAllocString(L"Changed");
         HRESULT status = o.appointment->put_Location(text);
         SysFreeString(text);
         return Outcome{status, CurrentLocation(o.appointment) == L"Changed", true};
     }},
    {L"get_Start",
     [](Objects& o) {
         DATE start = -7;
         HRESULT status = o.appointment->get_Start(&start);
         return Outcome{status, start == Date(L"2024-03-05 09:05"), start == -7};
     }},
    {L"put_Start",
     [](Objects& o) {
         HRESULT status = o.appointment->put_Start(kMoved);
         DATE start = 0;
         o.appointment->get_Start(&start);
         return Outcome{status, start == kMoved, true};
     }},
    {L"get_End",
     [](Objects& o) {
         DATE end = -7;
         HRESULT status = o.appointment->get_End(&end);
         return Outcome{status, end == Date(L"2024-03-05 10:30"), end == -7};
     }},
    {L"put_End",
     [](Objects& o) {
         HRESULT status = o.appointment->put_End(kMoved);
         DATE end = 0;
         o.appointment->get_End(&end);
         return Outcome{status, end == kMoved, true};
     }},
    {L"get_AllDayEvent",
     [](Objects& o) {
         VARIANT_BOOL flag = 7;
         HRESULT status = o.appointment->get_AllDayEvent(&flag);
         return Outcome{status, flag == VARIANT_FALSE, flag == 7};
     }},
    {L"put_AllDayEvent",
     [](Objects& o) {
         HRESULT status = o.appointment->put_AllDayEvent(VARIANT_TRUE);
         // The flight is not an all-day event in the store, so reading VARIANT_TRUE back can come
         // only from the put.
         VARIANT_BOOL flag = VARIANT_FALSE;
         o.appointment->get_AllDayEvent(&flag);
         return Outcome{status, flag == VARIANT_TRUE, true};
     }},
    {L"get_IsRecurring",
     [](Objects& o) {
         VARIANT_BOOL flag = 7;
         HRESULT status = o.appointment->get_IsRecurring(&flag);
         return Outcome{status, flag == VARIANT_FALSE, flag == 7};
     }},
    {L"GetRecurrencePattern",
     [](Objects& o) {
         IRecurrencePattern* pattern = Unset<IRecurrencePattern>();
         HRESULT status = o.appointment->GetRecurrencePattern(&pattern);
         return Handed(status, pattern);
     }},
    {L"get_StartTime",
     [](Objects& o) {
         IRecurrencePattern* pattern = nullptr;
         // Getting the pattern is an operation of its own and has no fault in this round, so the
         // pattern can be used without a check.
         o.appointment->GetRecurrencePattern(&pattern);
         DATE start = -7;
         HRESULT status = pattern->get_StartTime(&start);
         pattern->Release();
         return Outcome{status, start == Date(L"2024-03-05 09:05"), start == -7};
     }},
    {L"put_StartTime",
     [](Objects& o) {
         IRecurrencePattern* pattern = nullptr;
         o.appointment->GetRecurrencePattern(&pattern);
         HRESULT status = pattern->put_StartTime(kMoved);
         DATE start = 0;
         pattern->get_StartTime(&start);
         pattern->Release();
         return Outcome{status, start == kMoved, true};
     }},
    {L"Save",
     [](Objects& o) {
         BSTR text = SysAllocString(L"Saved");
         // Gives Save something to write. The location is then looked up in the file, since the
         // object would show "Saved" even if nothing had been stored.
         o.appointment->put_Location(text);
         SysFreeString(text);
         HRESULT status = o.appointment->Save();
         return Outcome{status, StoredIn(o.storePath, 1).location == L"Saved", true};
     }},
};

TEST_F(ServerTest, APlannedFaultMakesTheOperationFailOrReportWithoutStoring) {
    // Two failures and two successes other than S_OK. S_FALSE and 2 have the top bit clear, so
    // FAILED is false for them: the operation reports the planned status but, Save excepted, does
    // its work all the same.
    const HRESULT statuses[] = {E_FAIL, E_ACCESSDENIED, S_FALSE, 2};
    for (const FaultCase& c : kFaultCases) {
        for (HRESULT status : statuses) {
            // Adds the operation and the status to a failure message, since one body serves all
            // the rounds.
            SCOPED_TRACE(testing::Message() << win32::ToUtf8(c.operation) << " " << std::hex << status);
            WriteFileBytes(path, ServedStore());
            Objects objects = {Factory(), LoggedOn(), nullptr, path};
            ASSERT_TRUE(objects.factory && objects.application);
            objects.appointment = Item(objects.application, 1);
            ASSERT_NE(objects.appointment, nullptr);
            // Drops the calls made while setting up, among them a Logon and a GetItemFromOid, so
            // the count checked below comes from the probe.
            PimStandinResetCounts();

            // Planned only after the setup, whose own calls would otherwise meet the fault, and
            // cleared right after the probe so that the next setup runs normally.
            ASSERT_EQ(PimStandinSetFault(c.operation, status), S_OK);
            Outcome outcome = c.probe(objects);
            PimStandinClearFaults();

            EXPECT_EQ(outcome.status, status);
            // A call that meets a fault still counts as a call.
            EXPECT_GE(PimStandinCallCount(c.operation), 1);
            if (FAILED(status)) {
                EXPECT_FALSE(outcome.worked);
                EXPECT_TRUE(outcome.handedOutNothing);
            } else {
                // Save alone stores nothing: its caller takes the status as a failure.
                EXPECT_EQ(outcome.worked, std::wstring(c.operation) != L"Save");
            }
            objects.appointment->Release();
            objects.application->Release();
            objects.factory->Release();
            // Checked in each round, so an object made and then lost on the way to a planned
            // status is reported with its operation.
            EXPECT_EQ(PimStandinLiveObjects(), 0);
        }
    }
}

TEST_F(ServerTest, FaultsAreNamedExactlyAndCanBeTakenBack) {
    // An unknown name, a name in the wrong case and NULL are refused, so a misspelt fault shows up
    // at once and does not leave a test running without one.
    EXPECT_EQ(PimStandinSetFault(L"Nonsense", E_FAIL), E_INVALIDARG);
    EXPECT_EQ(PimStandinSetFault(L"logon", E_FAIL), E_INVALIDARG);
    EXPECT_EQ(PimStandinSetFault(nullptr, E_FAIL), E_INVALIDARG);
    ASSERT_EQ(PimStandinSetFault(L"Logon", E_FAIL), S_OK);
    IPOutlookApp* application = NewApplication();
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(application->Logon(NULL), E_FAIL);
    // Planning S_OK takes the fault back. The application that failed before can then log on, so
    // the failure left no lasting mark on it.
    ASSERT_EQ(PimStandinSetFault(L"Logon", S_OK), S_OK);
    EXPECT_EQ(application->Logon(NULL), S_OK);
    application->Release();
}

TEST_F(ServerTest, CallsAreCountedByOperation) {
    IPOutlookApp* application = nullptr;
    ASSERT_EQ(PimStandinRegisterServer(), S_OK);
    // Goes through COM and the registration, so the count for this operation also covers a real
    // activation.
    ASSERT_EQ(CoCreateInstance(CLSID_Application, NULL, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                               reinterpret_cast<void**>(&application)),
              S_OK);
    application->Logon(NULL);
    BSTR version = nullptr;
    application->get_Version(&version);
    SysFreeString(version);
    IAppointment* flight = Item(application, 1);
    ASSERT_NE(flight, nullptr);
    VARIANT_BOOL flag;
    flight->get_AllDayEvent(&flag);
    flight->get_IsRecurring(&flag);
    DATE start = 0;
    flight->get_Start(&start);
    // One hour as a fraction of a day: 09:05 becomes 10:05, which the stored text confirms to the
    // second after Save.
    flight->put_Start(start + 1.0 / 24);
    flight->get_Start(&start);
    EXPECT_EQ(flight->Save(), S_OK);
    flight->Release();
    application->Logoff();
    application->Release();

    const std::pair<const wchar_t*, LONG> counts[] = {
        {L"CoCreateInstance", 1}, {L"Logon", 1}, {L"get_Version", 1}, {L"GetItemFromOid", 1},
        {L"get_AllDayEvent", 1},  {L"get_IsRecurring", 1}, {L"get_Start", 2}, {L"put_Start", 1},
        {L"Save", 1},             {L"Logoff", 1},     {L"put_Location", 0}, {L"Unknown", 0},
    };
    // The counts are read after the application is gone, since they belong to the module.
    // get_Start was called twice; put_Location was not called and "Unknown" is no operation, and
    // both give 0.
    for (const auto& count : counts) EXPECT_EQ(PimStandinCallCount(count.first), count.second) << count.first;
    EXPECT_EQ(pim::FormatDateText(Stored(1).start), L"2024-03-05 10:05:00");
    PimStandinResetCounts();
    EXPECT_EQ(PimStandinCallCount(L"get_Start"), 0);
}

}  // namespace
