/*
 * Resolves a name to its entry number by walking the trie from offset 0, one node per name byte,
 * scanning a node's records in turn until one carries the wanted byte. The walk ends at the
 * terminating 0 or at the first byte without a record.
 */
#include "framework/archive/archive_name_lookup.h"

#include <string>

#include "framework/files/path_utilities.h"

std::int32_t ArchiveNameLookup(const std::uint8_t* trie, std::uint32_t trieLength, bool wideLinks,
                               const char* name, int casing) {
    if (!trie || !name) return -1;
    std::string key = casing == 0 || casing == 1 ? std::string(name) : LowerCopy(name);
    if (casing == 1 && !key.empty()) UpperCaseName(&key[0]);
    // Offsets are 64-bit, so adding a 32-bit link cannot wrap past the length checks.
    const std::uint64_t recordSize = wideLinks ? 5 : 3;
    std::uint64_t node = 0;
    // c_str() ends with the 0 that the end-of-name record carries.
    for (const char* p = key.c_str();; ++p) {
        if (node >= trieLength) return -1;
        const std::uint64_t records = node + 1;
        const std::uint64_t count = trie[node];
        if (records + count * recordSize > trieLength) return -1;
        const std::uint8_t want = static_cast<std::uint8_t>(*p);
        std::uint64_t next = trieLength;
        for (std::uint64_t j = 0; j < count; ++j) {
            const std::uint8_t* record = trie + records + j * recordSize;
            if (record[0] != want) continue;
            std::uint32_t link = ArchiveTrieLink(record + 1, wideLinks);
            // An entry index that does not fit the result would read as a negative index.
            if (want == 0) return link <= 0x7FFFFFFFu ? static_cast<std::int32_t>(link) : -1;
            // With 3-byte records, a node at 0 whose second record matches with link 4 leads to 1
            // + 2 * 3 + 4 = 11.
            next = records + (j + 1) * recordSize + link;
            break;
        }
        if (next >= trieLength) return -1;
        node = next;
    }
}
