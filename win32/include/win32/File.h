// Whole files: an owning handle, reading all of a file, and replacing a file all-or-nothing.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace win32 {

// Closes the handle it was given (INVALID_HANDLE_VALUE for none).
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool Valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }
    // Closes the one held (if any) and takes handle.
    void Reset(HANDLE handle) {
        Close();
        m_handle = handle;
    }
    // False when closing failed (for a written file: the data may not have reached it).
    bool Close();

private:
    HANDLE m_handle;
};

// Another program holds the file in a way that shuts this one out for now: worth another
// try in a moment. A file that its holder is deleting refuses access for that moment too,
// so ERROR_ACCESS_DENIED is worth one as well where no read-only flag or folder explains it.
bool IsBusy(DWORD error);
bool MayClearSoon(DWORD error);

enum class ReadResult { read, missing, failed };

// Which file a path leads to, and in which state: the volume, the file's index on it, its
// size and the time of its last write. A file replaced by another (as the atomic writer
// replaces) or written to since has another identity.
struct FileIdentity {
    bool exists = false;
    DWORD volume = 0;
    ULONGLONG index = 0;
    ULONGLONG size = 0;
    ULONGLONG lastWrite = 0;

    bool operator==(const FileIdentity& other) const {
        return exists == other.exists && volume == other.volume && index == other.index && size == other.size &&
               lastWrite == other.lastWrite;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// False when it cannot be told (the file exists but cannot be opened or asked).
bool ReadFileIdentity(const std::wstring& path, FileIdentity& identity);
// Of an open file.
bool ReadFileIdentity(HANDLE file, FileIdentity& identity);

// The file a path finally leads to, through every symbolic link: the path itself when it
// leads to nothing (yet) or cannot be asked.
std::wstring FinalPath(const std::wstring& path);

// A byte-range lock on an open file, which other Wine servers see too (Wine passes it on
// to the system's file lock), let go when the handle closes or its process ends. Taken at
// once or not at all (ERROR_LOCK_VIOLATION while another holds it).
bool TryLockFile(HANDLE file);

// Reads the whole file, sharing it fully so that a reader never stops another program from
// replacing it. A file or folder that does not exist is "missing"; a file larger than
// maxBytes fails with ERROR_FILE_TOO_LARGE. error holds the system's code otherwise.
// identity, when given, is that of the file read (of the same handle, so that a file
// replaced meanwhile cannot be taken for the one read).
ReadResult ReadWholeFile(const std::wstring& path, std::string& bytes, DWORD& error, ULONGLONG maxBytes,
                         FileIdentity* identity = nullptr);

// Replaces the file with bytes in one step: a temporary file beside the target with a
// random name ("NAME.~<32 hex digits>.tmp", created with CREATE_NEW, so nothing of
// anyone's is overwritten and no other process can hold the name), flushed to disk, then
// moved over the old one. A path through a symbolic link replaces the link's final target
// (the temporary is made beside it) and the link stays. A read-only file or a folder is
// not replaced. On failure the old file is untouched, no temporary is left and error says
// why. The temporary is locked (a byte-range lock, which every Wine server and the system
// see) from its creation until it has replaced the file, so a sweep of leftovers can tell
// a live writer's from a dead one's.
bool WriteFileAtomically(const std::wstring& path, const std::string& bytes, std::wstring& error);

// The same replacement written in parts, for contents too large to stand in memory whole:
// Open makes the temporary, Write appends to it, Commit flushes it and moves it over the
// file. Until Commit has succeeded the old file is untouched, and a writer that ends
// without committing removes its temporary. Each call that fails says why in error.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::wstring path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Open(std::wstring& error);
    bool Write(const char* data, size_t size, std::wstring& error);
    bool Commit(std::wstring& error);
    // Commits only when stillWanted, asked once the content is on disk, just before the
    // move, says so (a compare-and-swap); otherwise removes the temporary. What it sets in
    // error is the failure's reason.
    bool Commit(std::wstring& error, const std::function<bool(std::wstring&)>& stillWanted);

private:
    void Abandon();
    bool MoveOverTarget(DWORD& error);

    std::wstring m_path;
    std::wstring m_target;     // what is replaced: the path's final target
    std::wstring m_temporary;  // empty when there is none
    FileHandle m_file{INVALID_HANDLE_VALUE};
};

// A new name beside path, of the kind RemoveLeftoverTemporaries clears: for a file about
// to be written, or one moved out of path's way.
std::wstring TemporaryPathFor(const std::wstring& path);

// Deletes the temporaries that writers of this file (or of its final target) left when
// they were killed: those whose lock no one holds, whichever Wine server their writer ran
// on. A live writer's temporary is skipped. Files of other names, however alike, are left
// alone.
void RemoveLeftoverTemporaries(const std::wstring& path);

}  // namespace win32
