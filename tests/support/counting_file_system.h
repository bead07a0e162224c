// A file system that passes every look-up and read to another and counts the names asked for,
// so that a test can tell how often a file was read. Put it in g_virtualFileSystem for the test.
#pragma once

#include <map>
#include <string>

#include "framework/files/virtual_file_system.h"

namespace testsupport {

class CountingFileSystem : public VirtualFileSystem {
public:
    explicit CountingFileSystem(VirtualFileSystem& inner) : m_inner(inner) {}

    ByteStream* OpenFile(const char* name, char* outPath, std::int32_t* outCode, bool allowExtraction) override {
        Count(name);
        return m_inner.OpenFile(name, outPath, outCode, allowExtraction);
    }
    std::int32_t LoadFile(const char* name, ArchiveAllocator allocator, ArchiveReleaser release, void* argument,
                          char* outPath) override {
        Count(name);
        return m_inner.LoadFile(name, allocator, release, argument, outPath);
    }
    std::int32_t LocateFile(char* outPath, const char* name, WIN32_FIND_DATAA* outData) override {
        return m_inner.LocateFile(outPath, name, outData);
    }
    std::int32_t FindFile(char* outPath, const char* name, WIN32_FIND_DATAA* outData) override {
        return m_inner.FindFile(outPath, name, outData);
    }

    // Reads of the name, as it was asked for.
    int Reads(const std::string& name) const {
        auto it = m_reads.find(name);
        return it == m_reads.end() ? 0 : it->second;
    }

private:
    void Count(const char* name) {
        if (name) ++m_reads[name];
    }

    VirtualFileSystem& m_inner;
    std::map<std::string, int> m_reads;
};

}  // namespace testsupport
