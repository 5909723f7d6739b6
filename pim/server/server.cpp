/*
 * Refuses every class request and always lets COM unload the module.
 */
#include <pimstore.h>
// COM requires a null out pointer on failure.
STDAPI DllGetClassObject(REFCLSID, REFIID, LPVOID* ppv) { *ppv = NULL; return CLASS_E_CLASSNOTAVAILABLE; }
STDAPI DllCanUnloadNow() { return S_OK; }
