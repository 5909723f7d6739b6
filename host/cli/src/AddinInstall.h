// The add-in's registry settings as the host changes them: every change keeps the system's
// status, so that a message can say why it failed, and reaches the registry's files before
// the host says it is done. The host installs the add-in in a prefix the first time it
// registers it there, as a device's setup does: it lists it among the installed programs
// (HKLM\Software\Apps\Korvane Tarvix, Instl = 1) and leaves the settings a fresh install
// has. Nothing rewrites them once the add-in is listed.
#pragma once

#include <windows.h>

#include <string>

// Sets a REG_DWORD under HKEY_LOCAL_MACHINE\key (created when missing) and flushes it.
LONG StoreRegistryNumber(const wchar_t* key, const wchar_t* name, DWORD value);
// Deletes every value of HKEY_LOCAL_MACHINE\key but the one named kept, and every key
// below it, and flushes; a missing key is no failure. Values go one by one, so that a
// program ended on the way leaves each remaining value whole.
LONG ForgetRegistryValuesBut(const wchar_t* key, const wchar_t* kept);

// What a fresh install stores: AutoDST on, unless some AutoDST is stored already.
LONG StoreFreshInstallSettings();

// Installs the add-in in this prefix unless it is listed as installed; says what failed
// in why.
bool InstallAddin(std::string& why);
