/*
 * Provides Windows-style file calls over POSIX descriptors and maps content names in code page 932
 * to host paths, ignoring ASCII case. HostPathFor splits and checks a name, tries it as spelled,
 * then matches it part by part against a shared, locked cache of folder listings. Opening accepts
 * regular files only and yields a KernelHandle, whose descriptor the read, write, size and seek
 * calls use. Other helpers list a folder by suffix, replace a file through a temporary one and
 * open stdio streams. Cached listings stay until ForgetFolderListings or a vanished entry renews
 * them.
 */
#include "platform/win32/FileSystem.h"

#include "platform/win32/CodePage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

int DescriptorOf(HANDLE file) {
    // Null and INVALID_HANDLE_VALUE both become -1, so callers have one value to test.
    if (file == nullptr || file == INVALID_HANDLE_VALUE) {
        return -1;
    }
    return static_cast<qzplatform::KernelHandle*>(file)->fd;
}

bool Exists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to nothing counts as absent, and so does a path that cannot be
    // reached.
    return stat(path.c_str(), &st) == 0;
}

std::string FoldAscii(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        // Only A to Z change, whatever the locale. Bytes from 0x80 up pass through, so UTF-8
        // sequences stay intact.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

// The entries of one folder by folded name, each with the bytewise smallest real name.
using Listing = std::unordered_map<std::string, std::string>;

class ListingCache {
public:
    // The real name in folder that folds to folded, or empty. Names absent from a kept
    // listing are not looked for again (archive-only content asks for them at every load);
    // a kept entry that has since gone makes the listing be read again once.
    std::string Find(const std::string& folder, const std::string& folded) {
        // Held while the folder is read as well, so the map entry in use cannot be cleared by
        // another thread.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_listings.find(folder);
        bool fresh = false;
        if (it == m_listings.end()) {
            it = m_listings.emplace(folder, Read(folder)).first;
            fresh = true;
        }
        for (;;) {
            auto entry = it->second.find(folded);
            if (entry == it->second.end()) {
                // Answered from the listing alone: a file added since it was read stays unknown
                // here until the listing is read again.
                return {};
            }
            if (Exists(Join(folder, entry->second))) {
                return entry->second;
            }
            // A listing read during this call is not read a second time, which bounds the loop to
            // one repeat.
            if (fresh) {
                return {};
            }
            it->second = Read(folder);
            fresh = true;
        }
    }

    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_listings.clear();
    }

private:
    static std::string Join(const std::string& folder, const std::string& name) {
        // Folders other than "." must arrive with their trailing slash, since the name is simply
        // appended.
        return folder == "." ? name : folder + name;
    }

    static Listing Read(const std::string& folder) {
        Listing listing;
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) {
            // A folder that cannot be opened gives an empty listing, which Find keeps like any
            // other.
            return listing;
        }
        while (dirent* entry = readdir(dir)) {
            std::string_view name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            auto [it, inserted] = listing.emplace(FoldAscii(name), std::string(name));
            // readdir has no fixed order; keeping the smallest name makes the choice repeatable.
            // Of "a.txt" and "A.txt", "A.txt" wins.
            if (!inserted && name < std::string_view(it->second)) {
                it->second = std::string(name);
            }
        }
        closedir(dir);
        return listing;
    }

    std::mutex m_mutex;
    std::unordered_map<std::string, Listing> m_listings;
};

ListingCache& Listings() {
    static ListingCache cache;
    return cache;
}

// Splits a content name into converted components, or refuses it.
bool SplitName(std::string_view name, std::vector<std::string>& components) {
    if (name.empty() || name[0] == '\\' || name[0] == '/') {
        return false;
    }
    std::string_view::size_type start = 0;
    std::string_view::size_type i = 0;
    // Ends the current component at end and moves start past the separator. Empty and "." parts
    // are dropped, so "a//./b" gives a and b; ".." or a part with no exact UTF-8 form refuses the
    // whole name.
    auto take = [&](std::string_view::size_type end) {
        std::string_view part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") {
            return true;
        }
        if (part == "..") {
            return false;
        }
        std::string utf8;
        if (!qzplatform::Cp932ToUtf8Exact(part, utf8)) {
            return false;
        }
        components.push_back(std::move(utf8));
        return true;
    };
    while (i < name.size()) {
        auto c = static_cast<unsigned char>(name[i]);
        // A NUL would cut the path short in the C calls, and a colon would mean a drive, as in
        // "C:x".
        if (c == '\0' || c == ':') {
            return false;
        }
        // The second byte is stepped over unseen because it may equal a separator: in 83 5C the 5C
        // belongs to the character and is no backslash.
        if (qzplatform::IsLeadByte(c)) {
            if (i + 1 >= name.size() || name[i + 1] == '\0') {
                return false;
            }
            i += 2;
            continue;
        }
        if (c == '\\' || c == '/') {
            if (!take(i)) {
                return false;
            }
        }
        ++i;
    }
    // The last component has no separator behind it. After a trailing slash this part is empty and
    // is dropped.
    return take(name.size());
}

int OpenFlags(DWORD access, DWORD disposition, bool* ok) {
    *ok = true;
    int flags = O_CLOEXEC;
    bool read = (access & GENERIC_READ) != 0;
    bool write = (access & GENERIC_WRITE) != 0;
    if (read && write) {
        flags |= O_RDWR;
    } else if (write) {
        flags |= O_WRONLY;
    } else if (read) {
        // O_RDONLY is 0 on Linux, so flags alone could not tell reading from no access at all; ok
        // carries that.
        flags |= O_RDONLY;
    } else {
        *ok = false;
    }
    switch (disposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        // Truncating needs write access, so a read-only request is refused before open could empty
        // the file.
        flags |= O_TRUNC;
        *ok = *ok && write;
        break;
    default:
        *ok = false;
    }
    return flags;
}

} // namespace

HANDLE CreateFileA(const char* path, DWORD access, DWORD, void*, DWORD disposition, DWORD, HANDLE) {
    bool ok = false;
    int flags = OpenFlags(access, disposition, &ok);
    if (path == nullptr || !ok) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Non-blocking for the open only: a pipe planted where a file should be must not hang us.
    int fd = open(path, flags | O_NONBLOCK, 0666);
    if (fd < 0) {
        // Only a missing path has its own code; other failures, such as CREATE_NEW on an existing
        // file, report access denied.
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    // Checked on the open descriptor rather than on the path, so the answer concerns the very file
    // that was opened.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    SetLastError(ERROR_SUCCESS);
    return new qzplatform::KernelHandle{fd};
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read, void*) {
    if (read != nullptr) {
        *read = 0;
    }
    int fd = DescriptorOf(file);
    if (fd < 0 || (buffer == nullptr && size > 0)) {
        return FALSE;
    }
    auto* dst = static_cast<unsigned char*>(buffer);
    DWORD done = 0;
    while (done < size) {
        ssize_t n = ::read(fd, dst + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (read != nullptr) {
                *read = done;
            }
            return FALSE;
        }
        // End of file is success with a smaller count: asking for 16 bytes with 10 left gives TRUE
        // and 10.
        if (n == 0) {
            break;
        }
        done += static_cast<DWORD>(n);
    }
    if (read != nullptr) {
        *read = done;
    }
    return TRUE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* written, void*) {
    if (written != nullptr) {
        *written = 0;
    }
    int fd = DescriptorOf(file);
    if (fd < 0 || (buffer == nullptr && size > 0)) {
        return FALSE;
    }
    const auto* src = static_cast<const unsigned char*>(buffer);
    DWORD done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, src + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes counts as failure too, or the loop could spin without progress.
        if (n <= 0) {
            if (written != nullptr) {
                *written = done;
            }
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (written != nullptr) {
        *written = done;
    }
    return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* high) {
    int fd = DescriptorOf(file);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (high != nullptr) {
            *high = 0;
        }
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    // A low half of 0xFFFFFFFF is a possible size and equals INVALID_FILE_SIZE; the cleared error
    // lets a caller tell the two apart.
    SetLastError(ERROR_SUCCESS);
    auto size = static_cast<std::uint64_t>(st.st_size);
    // A file of 5 GiB, 0x140000000 bytes, gives a high half of 1 and returns 0x40000000.
    if (high != nullptr) {
        *high = static_cast<DWORD>(size >> 32);
    }
    return static_cast<DWORD>(size);
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
    int fd = DescriptorOf(file);
    // An unknown method falls to SEEK_END here, and the next test refuses it.
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    if (fd < 0 || method > FILE_END) {
        return INVALID_SET_FILE_POINTER;
    }
    off_t offset = distance;
    if (distanceHigh != nullptr) {
        // The halves form one signed 64-bit distance: high -1 with low -4 is -4. The low half is
        // made unsigned first so that its sign bit does not spread over the high half. Without
        // distanceHigh, distance keeps its own sign.
        offset = static_cast<off_t>(
            (static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
            static_cast<DWORD>(distance));
    }
    off_t result = lseek(fd, offset, whence);
    if (result < 0) {
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh != nullptr) {
        *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(result) >> 32);
    }
    return static_cast<DWORD>(result);
}

// The path is used as spelled, with neither case folding nor conversion from code page 932.
DWORD GetFileAttributesA(const char* path) {
    struct stat st {};
    if (path == nullptr || stat(path, &st) != 0) {
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

namespace qzplatform {

HostPath HostPathFor(const std::string& root, std::string_view name) {
    std::vector<std::string> components;
    if (!SplitName(name, components)) {
        return {PathStatus::Refused, {}};
    }
    std::string base = root;
    if (!base.empty() && base.back() != '/') {
        base += '/';
    }
    if (components.empty()) {
        // The folder itself, as "." names it.
        std::string folder = base.empty() ? std::string(".") : base;
        return {Exists(folder) ? PathStatus::Ok : PathStatus::Missing, folder};
    }
    std::string exact = base;
    for (size_t i = 0; i < components.size(); ++i) {
        if (i != 0) {
            exact += '/';
        }
        exact += components[i];
    }
    // Trying the whole path first settles correctly spelled names with one stat and no listing.
    if (Exists(exact)) {
        return {PathStatus::Ok, exact};
    }
    std::string path = base;
    for (size_t i = 0; i < components.size(); ++i) {
        std::string candidate = path + components[i];
        // At the top of each round path is empty or ends in '/'. The given spelling is tried
        // before the folded one, so an exact match wins over a name differing in case.
        if (!Exists(candidate)) {
            std::string found =
                Listings().Find(path.empty() ? "." : path, FoldAscii(components[i]));
            if (found.empty()) {
                // The rest is added as spelled, so the caller still gets a full path inside the
                // folders matched so far. With root "data" and only "data/bgm" present,
                // "BGM\x.ogg" gives Missing with "data/bgm/x.ogg".
                for (size_t j = i + 1; j < components.size(); ++j) {
                    candidate += '/';
                    candidate += components[j];
                }
                return {PathStatus::Missing, candidate};
            }
            candidate = path + found;
        }
        path = candidate;
        if (i + 1 < components.size()) {
            path += '/';
        }
    }
    return {PathStatus::Ok, path};
}

HANDLE OpenFileForReading(const std::string& path, std::uint64_t* size) {
    // O_NONBLOCK keeps a pipe from blocking the open; it can stay set because it does not affect
    // reads of a regular file. *size is written only on success.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    *size = static_cast<std::uint64_t>(st.st_size);
    return new KernelHandle{fd};
}

bool ReadFileAt(HANDLE file, std::uint64_t offset, void* buffer, std::uint32_t size) {
    int fd = DescriptorOf(file);
    // Subtracting size from the limit, rather than adding it to offset, keeps the test itself from
    // wrapping.
    if (fd < 0 || (buffer == nullptr && size > 0) ||
        offset > static_cast<std::uint64_t>(INT64_MAX) - size) {
        return false;
    }
    auto* dst = static_cast<unsigned char*>(buffer);
    std::uint32_t done = 0;
    while (done < size) {
        // pread leaves the file position alone, so these reads do not disturb ReadFile or
        // SetFilePointer on the same handle.
        ssize_t n = pread(fd, dst + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Unlike ReadFile, reaching the end before size bytes is a failure.
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::uint32_t>(n);
    }
    return true;
}

std::vector<std::string> ListFilesWithSuffix(const std::string& folder, std::string_view suffix) {
    std::vector<std::string> names;
    std::string base = folder.empty() ? std::string("./") : folder;
    if (base.back() != '/') {
        base += '/';
    }
    DIR* dir = opendir(base.c_str());
    if (dir == nullptr) {
        return names;
    }
    const std::string foldedSuffix = FoldAscii(suffix);
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        // The length is tested first because the subtraction would wrap for a shorter name and
        // substr would throw.
        if (name.size() < suffix.size() ||
            FoldAscii(name.substr(name.size() - suffix.size())) != foldedSuffix) {
            continue;
        }
        struct stat st {};
        // stat follows links, so a link to a regular file is listed, while folders and broken
        // links are not.
        if (stat((base + entry->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        names.emplace_back(name);
    }
    closedir(dir);
    // Folding up rather than down matters for characters between the two cases: '_' sorts after
    // 'A' but before 'a', so "aab.x" comes before "a_b.x".
    auto upper = [](std::string name) {
        for (char& c : name) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return name;
    };
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        std::string ua = upper(a);
        std::string ub = upper(b);
        // Names equal but for case fall back to their bytes, so the order does not depend on
        // readdir.
        return ua != ub ? ua < ub : a < b;
    });
    return names;
}

bool WriteFileReplacing(const std::string& path, const void* data, std::size_t size) {
    if (path.empty() || (data == nullptr && size > 0)) {
        return false;
    }
    // The temporary file sits in the same folder so that the rename stays within one file system
    // and swaps the file in one step.
    const std::string temp = path + ".tmp";
    // Non-blocking for the open only, and never through a link: whatever sits at the temp
    // name must be a plain file we may truncate.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                  0666);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const auto* src = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        ssize_t n = ::write(fd, src + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = false;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on
    // incomplete contents.
    ok = ok && fsync(fd) == 0;
    // close stands first so that it runs even after an earlier failure, and its own error counts
    // too.
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        // On failure the temporary file goes, and the old file at path keeps its contents.
        unlink(temp.c_str());
        return false;
    }
    // The rename itself lasts once the folder is on disk; a folder that will not sync does
    // not undo a write that is already in place.
    std::string::size_type slash = path.rfind('/');
    // Keeping the slash makes the folder of "/x" come out as "/" rather than as an empty string.
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

bool IsAllowedContentName(std::string_view name) {
    std::vector<std::string> components;
    // Judges the spelling alone and does not touch the disk, so an allowed name need not exist.
    return SplitName(name, components);
}

void ForgetFolderListings() {
    Listings().Clear();
}

std::FILE* OpenStdioFile(const char* path, const char* mode) {
    if (path == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    std::string_view m = mode;
    bool update = m.find('+') != std::string_view::npos;
    int flags = O_CLOEXEC | O_NONBLOCK;
    // Only the first letter and a '+' shape the flags; other letters, such as 'b', matter to
    // fdopen alone. An empty mode ends in the default case.
    switch (m.empty() ? '\0' : m[0]) {
    case 'r':
        flags |= update ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    // Opened by hand so a pipe or device planted in the folder cannot block or feed us.
    int fd = open(path, flags, 0666);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Taken before close, which may change errno. st starts zeroed, so a failed fstat gives
        // EINVAL.
        int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = err;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, mode);
    // On success the stream owns the descriptor and fclose closes it; only a failed fdopen leaves
    // it to be closed here.
    if (file == nullptr) {
        int err = errno;
        close(fd);
        errno = err;
    }
    return file;
}

} // namespace qzplatform
