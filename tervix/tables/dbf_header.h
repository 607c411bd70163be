// The header of a table in the classic version-3 layout: a 32-byte file header (version,
// date of last update, record count, header and record lengths), one 32-byte descriptor
// per field (name, type letter, width, decimals) and the terminator byte 0x0D. Records
// follow, each a deletion flag byte ('*' deleted, ' ' not) and the fields' bytes; the file
// ends with the byte 0x1A.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tervix/tables/dbf_error.h"
#include "tervix/tables/field.h"

namespace tvx::tables {

inline constexpr std::size_t kFileHeaderSize = 32;
inline constexpr std::size_t kDescriptorSize = 32;
inline constexpr std::uint8_t kHeaderTerminator = 0x0D;
inline constexpr std::uint8_t kEndOfFile = 0x1A;
inline constexpr std::uint8_t kVersion3 = 0x03;
inline constexpr std::size_t kMaxHeaderLength = 65535;
inline constexpr std::size_t kMaxRecordLength = 65535;
// At most as many fields as a header of 65535 bytes holds.
inline constexpr std::size_t kMaxFields =
    (kMaxHeaderLength - kFileHeaderSize - 1) / kDescriptorSize;

struct TableHeader {
    std::uint8_t version = kVersion3;
    std::uint32_t recordCount = 0;
    std::uint32_t headerLength = 0;
    std::uint32_t recordLength = 0;
    std::vector<FieldSpec> fields;
    std::vector<std::uint32_t> offsets;  // of each field in a record (the flag byte is 0)
};

// Reads and checks a header from the first bytes of a file (`bytes` holds the file's start,
// at least the header when the file is long enough) and the file's whole size: "not a
// table" for bytes of another kind or a field type this layer does not read, "corrupted
// table" for a truncated header, damaged descriptors or missing records.
Result<TableHeader> parseHeader(std::string_view bytes, std::uint64_t fileSize,
                                const std::string& operation, const std::string& file);

// Checks a field list for a new table and answers it with upper-case names and the fixed
// widths of date (8) and logical (1) fields.
Result<std::vector<FieldSpec>> checkFieldList(const std::vector<FieldSpec>& fields,
                                              const std::string& operation);

// The header bytes of a table with these (checked) fields, including the terminator.
std::string buildHeader(const std::vector<FieldSpec>& fields, std::uint32_t recordCount,
                        const CivilDate& updated);

// Bytes 1 to 7 of a header: the date of last update and the record count.
std::string headerStamp(std::uint32_t recordCount, const CivilDate& updated);

}  // namespace tvx::tables
