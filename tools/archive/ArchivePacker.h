#pragma once
// The archive packer: files into the archive format the engine's archive file system reads.
// An archive is built as editable fields first, then laid out byte for byte, so tests can
// make a malformed archive by changing one field or cutting the bytes.

#include "generated/BuildKeys.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qztools {

using Bytes = std::vector<unsigned char>;

struct PackFile {
    std::string name; // code page 932, '\' separators, as the program asks for it
    Bytes bytes;
    std::uint64_t fileTime = 0; // FILETIME: 100 ns units since 1601-01-01 UTC
};

struct PackOptions {
    std::string key = kArchiveKey;
    unsigned char mask = kScrambleMask;
    bool store = false;          // no entry compressed
    bool plainDirectory = false; // the directory not compressed
};

struct ArchiveRecord {
    std::uint32_t offset = 0; // from the end of the stored directory
    std::uint32_t storedSize = 0;
    std::uint32_t unpackedSize = 0; // 0: stored plain
    std::uint32_t nameLength = 0;
    std::uint64_t fileTime = 0;
    std::string name;
};

struct ArchiveImage {
    std::string magic = "VORNACK_ARC_FILE";
    std::uint32_t dirStored = 0;
    std::uint32_t dirUnpacked = 0;
    std::uint32_t count = 0;
    std::uint32_t unused = 0;
    std::string key; // the directory's leading string, written with its NUL
    std::vector<ArchiveRecord> records;
    Bytes directory; // as stored: scrambled, and an LZSS stream when dirUnpacked is not 0
    Bytes data;      // every entry's stored bytes
};

// Files sorted by name bytes, each compressed unless that does not pay or store is set, then
// enciphered; every field consistent.
ArchiveImage BuildArchive(std::vector<PackFile> files, const PackOptions& options);
// key, NUL, then each record's fields and name, as given.
Bytes PlainDirectory(const ArchiveImage& image);
// directory, dirStored and dirUnpacked again from key and records, after a test changed them.
void StoreDirectory(ArchiveImage& image, unsigned char mask, bool plain);
// As StoreDirectory from a plain directory given byte for byte.
void StoreDirectoryBytes(ArchiveImage& image, Bytes plainDirectory, unsigned char mask, bool plain);
// The archive's bytes from the fields, as they are.
Bytes Serialize(const ArchiveImage& image);

// Unix time to FILETIME.
std::uint64_t FileTimeFromUnix(std::int64_t seconds, std::uint32_t nanoseconds);

// A host path relative to the packed folder (UTF-8, '/' separators) as an entry name. False,
// with the reason in error, when a character has no code page 932 form or the code page 932
// form gains a separator (glibc turns U+00A5 into 0x5C).
bool ArchiveNameOf(const std::string& relativeUtf8, std::string& name, std::string& error);
// Every regular file under folder, named as ArchiveNameOf says, with its mtime or, given,
// that FILETIME. A file at skipPath (the archive being written) is left out.
bool CollectFolder(const std::string& folder, std::optional<std::uint64_t> fileTime,
                   const std::string& skipPath, std::vector<PackFile>& files, std::string& error);

} // namespace qztools
