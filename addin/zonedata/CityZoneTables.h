// The reference tables: the cities of citylist.txt and the time zones of timezones.txt,
// each keyed by its line's first field, and the loaders that fill them.
#pragma once

#include <afx.h>

#include "zonedata/UtcOffset.h"

// One line of citylist.txt.
class CCity : public CObject {
public:
    CCity();
    virtual ~CCity();

    int m_nKey;
    int m_nZoneKey;
    CString m_strName;
    CString m_strCountry;
};

// One line of timezones.txt. The zone owns its offset.
class CZone : public CObject {
public:
    CZone();
    virtual ~CZone();

    int m_nKey;
    CString m_strDescription;
    CUtcOffset* m_pOffset;
};

// An integer-keyed map that owns the records it holds: a record replaced under its key,
// removed, or still held when the map is emptied or destroyed is deleted. Only the calls
// below keep that promise; a record stored through operator[] replaces nothing safely,
// so operator[] is for reading a held key.
template <class TRecord>
class COwningMap : public CMap<int, int, TRecord*, TRecord*> {
    typedef CMap<int, int, TRecord*, TRecord*> CBaseMap;

public:
    // Entries allocated ten at a time, the library's default of 17 buckets.
    COwningMap() : CBaseMap(10) {}
    ~COwningMap() { RemoveAll(); }

    void SetAt(int nKey, TRecord* pRecord) {
        TRecord*& rpSlot = (*this)[nKey];
        if (rpSlot != pRecord) {
            delete rpSlot;
            rpSlot = pRecord;
        }
    }

    BOOL RemoveKey(int nKey) {
        TRecord* pRecord = NULL;
        if (!this->Lookup(nKey, pRecord)) return FALSE;
        delete pRecord;
        return CBaseMap::RemoveKey(nKey);
    }

    void RemoveAll() {
        POSITION pos = this->GetStartPosition();
        while (pos != NULL) {
            int nKey = 0;
            TRecord* pRecord = NULL;
            this->GetNextAssoc(pos, nKey, pRecord);
            delete pRecord;
        }
        CBaseMap::RemoveAll();
    }

private:
    COwningMap(const COwningMap&);
    COwningMap& operator=(const COwningMap&);
};

class CCityMap : public COwningMap<CCity> {};
class CZoneMap : public COwningMap<CZone> {};

// The fewest buckets the loaders give the tables once their file is open; a longer file
// gets a bucket a line.
const UINT CITY_TABLE_BUCKETS = 523;
const UINT ZONE_TABLE_BUCKETS = 109;

// A bucket count for a table that is to hold about nEntries records: the smallest prime
// that is at least nEntries and at least nMinimum, so that chains stay about one record
// long however long the file.
UINT HashSizeFor(INT_PTR nEntries, UINT nMinimum);

// The remembered city key keeps 16 bits: a city key must fit them.
const int LAST_CITY_KEY = 65535;
// What one load writes to the log at most about its bad lines, before their count.
const int MAX_LOGGED_BAD_LINES = 5;

// Read <data directory>\citylist.txt and \timezones.txt into the table: 0 when the file
// was read to its end, 1 when it cannot be opened (the table is then untouched). Each
// line that is not blank becomes a record, but for a skipped city line; a later line
// replaces an earlier one with the same key. Skipped lines and zones made undefined are
// written to the log.
int LoadCityList(CCityMap& mapCities);
int LoadZoneList(CZoneMap& mapZones);

// What one line of a data file gave.
enum DataLineResult {
    LINE_READ,       // a record
    LINE_UNDEFINED,  // a zone whose offset field is no offset: it gets the undefined offset
    LINE_SKIPPED     // a city line with a field missing or a key outside 0 to LAST_CITY_KEY
};

// The line rules of the two files, for a line whose end has been trimmed.
DataLineResult ParseCityLine(const CString& strLine, CCity& city);
DataLineResult ParseZoneLine(const CString& strLine, CZone& zone);

// The directory of the add-in module, without a trailing backslash; worked out at the
// first call and kept in g_strDataDirectory for as long as the module stays loaded.
CString GetDataDirectory();
extern CString g_strDataDirectory;
