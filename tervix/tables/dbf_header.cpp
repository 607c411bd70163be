/*
 * Converts between the leading bytes of a table file and a TableHeader, working on memory alone
 * and keeping no state between calls. On reading, parseHeader checks the fixed part first, then
 * hands one descriptor after another to parseDescriptor and stops at the first error. On creating,
 * checkFieldList normalizes the caller's fields and buildHeader lays them out without checking
 * again, so it must be given the checked list. Both directions share widthFits, so a field
 * accepted for a new table also passes the width check when read back.
 */
#include "tervix/tables/dbf_header.h"

#include <cctype>

namespace tvx::tables {

namespace {

// Low byte first: the bytes 0x41 0x01 give 0x0141, 321. The cast through uint8_t keeps a byte of
// 0x80 or more from being sign-extended where char is signed. The caller must make sure that at +
// 1 lies inside the view.
std::uint32_t readU16(std::string_view b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
}

std::uint32_t readU32(std::string_view b, std::size_t at) {
    return readU16(b, at) | readU16(b, at + 2) << 16;
}

// Overwrites two bytes in place, so the string must already be long enough. Bits above the low 16
// are dropped silently; callers keep lengths within 65535.
void putU16(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void putU32(std::string& b, std::size_t at, std::uint32_t v) {
    putU16(b, at, v & 0xFFFF);
    putU16(b, at + 2, v >> 16);
}

// Files of the version-3 layout, also those with a memo file (their memo fields are refused one
// by one).
bool isKnownVersion(std::uint8_t v) { return v == 0x03 || v == 0x83 || v == 0x8B; }

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Width rules shared by reading and creating.
bool widthFits(char type, int len, int dec) {
    switch (type) {
        case 'C':
            return len >= 1 && len <= 255 && dec == 0;
        case 'N':
            // Decimals need room for the point and one digit before it: width 5 allows at most 3,
            // as in 1.234. Width 1 or 2 therefore allows none.
            return len >= 1 && len <= 32 && dec >= 0 && (dec == 0 || dec <= len - 2);
        case 'D':
            return len == 8 && dec == 0;
        case 'L':
            return len == 1 && dec == 0;
        default:
            return false;
    }
}

// Needs a view of a full 32-byte descriptor, since it indexes up to byte 17 unchecked. `index`
// counts from 0 and serves only to number the field in messages.
Result<FieldSpec> parseDescriptor(std::string_view d, std::size_t index, const std::string& op,
                                  const std::string& file) {
    const std::string where = file + ", field " + std::to_string(index + 1);
    std::string name;
    // The name ends at the first zero byte or after 11 bytes, so what follows the zero byte is
    // ignored.
    for (std::size_t i = 0; i < 11 && d[i] != '\0'; ++i) name += d[i];
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) return makeError(DbfErrc::Corrupt, op, where + " has no name");
    for (const char ch : name) {
        const auto u = static_cast<unsigned char>(ch);
        // Trailing blanks are already gone, so a blank found here is inside or before the name and
        // counts as damage, like control and non-ASCII bytes.
        if (u <= 0x20 || u >= 0x7F)
            return makeError(DbfErrc::Corrupt, op, where + " has a damaged name");
    }
    FieldSpec f;
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    f.name = name;
    f.type = d[11] == 'F' ? 'N' : d[11];  // a float field is written like a numeric one
    f.len = static_cast<std::uint8_t>(d[16]);
    f.dec = static_cast<std::uint8_t>(d[17]);
    if (f.type == 'C') f.dec = 0;  // some writers keep other meanings there
    // Tested before widthFits, which answers false for an unknown type and would have it reported
    // as a bad width. A letter means a field kind this layer does not read (NotATable); any other
    // byte means damage (Corrupt).
    if (f.type != 'C' && f.type != 'N' && f.type != 'D' && f.type != 'L') {
        const auto u = static_cast<unsigned char>(d[11]);
        if (std::isalpha(u))
            return makeError(DbfErrc::NotATable, op,
                             where + " " + quoted(f.name) + " has type " + std::string(1, d[11]) +
                                 ", which is not read (only C, N, D and L)");
        return makeError(DbfErrc::Corrupt, op, where + " has a damaged type");
    }
    if (!widthFits(f.type, f.len, f.dec))
        return makeError(DbfErrc::Corrupt, op,
                         where + " " + quoted(f.name) + " has an impossible width " +
                             std::to_string(f.len) + "," + std::to_string(f.dec));
    return f;
}

}  // namespace

Result<TableHeader> parseHeader(std::string_view bytes, std::uint64_t fileSize,
                                const std::string& op, const std::string& file) {
    if (fileSize == 0 || bytes.empty())
        return makeError(DbfErrc::NotATable, op, file + " is empty");
    // Checked before the size, so a short file of another kind is reported as not a table rather
    // than as a truncated one.
    if (!isKnownVersion(static_cast<std::uint8_t>(bytes[0])))
        return makeError(DbfErrc::NotATable, op, file);
    if (fileSize < kFileHeaderSize || bytes.size() < kFileHeaderSize)
        return makeError(DbfErrc::Corrupt, op, file + ": truncated header");
    TableHeader h;
    h.version = static_cast<std::uint8_t>(bytes[0]);
    h.recordCount = readU32(bytes, 4);
    h.headerLength = readU16(bytes, 8);
    h.recordLength = readU16(bytes, 10);
    if (h.headerLength < kFileHeaderSize + kDescriptorSize)
        return makeError(DbfErrc::Corrupt, op, file + ": impossible header length");
    // Both limits matter: the first lets fileSize - headerLength below never wrap, the second
    // keeps the descriptor loop inside `bytes`.
    if (h.headerLength > fileSize || h.headerLength > bytes.size())
        return makeError(DbfErrc::Corrupt, op, file + ": truncated header");
    // The smallest record is the flag byte and a field of one byte. This also rules out a division
    // by zero further down.
    if (h.recordLength < 2)
        return makeError(DbfErrc::Corrupt, op, file + ": impossible record length");

    std::uint64_t width = 1;  // the deletion flag
    std::size_t pos = kFileHeaderSize;
    // Ends at the terminator or at the stated header length, whichever comes first, so a header
    // without a terminator is accepted.
    while (pos < h.headerLength && static_cast<std::uint8_t>(bytes[pos]) != kHeaderTerminator) {
        if (pos + kDescriptorSize > h.headerLength)
            return makeError(DbfErrc::Corrupt, op, file + ": truncated field descriptor");
        auto field = parseDescriptor(bytes.substr(pos, kDescriptorSize), h.fields.size(), op, file);
        if (!field) return field.error();
        // The offset is taken before the width grows: fields of widths 10 and 8 get offsets 1 and
        // 11, and leave a width of 19.
        h.offsets.push_back(static_cast<std::uint32_t>(width));
        width += static_cast<std::uint64_t>(field.value().len);
        h.fields.push_back(std::move(field.value()));
        pos += kDescriptorSize;
    }
    if (h.fields.empty()) return makeError(DbfErrc::Corrupt, op, file + ": no fields");
    // Only a sum that is too large is refused; a record longer than its fields is accepted.
    if (width > h.recordLength)
        return makeError(DbfErrc::Corrupt, op, file + ": fields wider than the record length");
    // Computed in 64 bits, as count times length can exceed 32. With a header of 97, records of 19
    // and a count of 10, 287 bytes are needed; a file of 200 holds (200 - 97) / 19 = 5 whole
    // records, reported as "5 of 10". Extra bytes at the end are no error.
    const std::uint64_t needed =
        h.headerLength + static_cast<std::uint64_t>(h.recordCount) * h.recordLength;
    if (needed > fileSize) {
        const std::uint64_t present = (fileSize - h.headerLength) / h.recordLength;
        return makeError(DbfErrc::Corrupt, op,
                         file + ": truncated records (" + std::to_string(present) + " of " +
                             std::to_string(h.recordCount) + ")");
    }
    return h;
}

Result<std::vector<FieldSpec>> checkFieldList(const std::vector<FieldSpec>& fields,
                                              const std::string& op) {
    if (fields.empty()) return makeError(DbfErrc::FieldDefinition, op, "no fields");
    if (fields.size() > kMaxFields)
        return makeError(DbfErrc::FieldDefinition, op, "too many fields");
    std::vector<FieldSpec> out;
    std::uint64_t width = 1;
    for (const FieldSpec& given : fields) {
        FieldSpec f = given;
        const std::string label = "field " + quoted(given.name);
        // Ten characters at most leave a zero byte after the name in its 11-byte slot.
        if (f.name.empty() || f.name.size() > 10)
            return makeError(DbfErrc::FieldDefinition, op,
                             label + ": a name has 1 to 10 characters");
        for (char& ch : f.name) {
            const auto u = static_cast<unsigned char>(ch);
            if (!std::isalnum(u) && ch != '_')
                return makeError(DbfErrc::FieldDefinition, op,
                                 label + ": a name has letters, digits and _ only");
            ch = static_cast<char>(std::toupper(u));
        }
        if (!std::isalpha(static_cast<unsigned char>(f.name[0])))
            return makeError(DbfErrc::FieldDefinition, op, label + ": a name starts with a letter");
        // Compares names already in upper case, so "Name" and "NAME" count as the same field.
        for (const FieldSpec& earlier : out)
            if (earlier.name == f.name)
                return makeError(DbfErrc::FieldDefinition, op, label + " is given twice");
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
        // Date and logical fields have one width; whatever was asked for is replaced.
        if (f.type == 'D') f.len = 8, f.dec = 0;
        if (f.type == 'L') f.len = 1, f.dec = 0;
        if (f.type != 'C' && f.type != 'N' && f.type != 'D' && f.type != 'L')
            return makeError(DbfErrc::FieldDefinition, op, label + ": the type is C, N, D or L");
        if (!widthFits(f.type, f.len, f.dec))
            return makeError(DbfErrc::FieldDefinition, op,
                             label + ": impossible width " + std::to_string(f.len) + "," +
                                 std::to_string(f.dec) +
                                 " (C 1-255; N 1-32 with at most width-2 decimals)");
        width += static_cast<std::uint64_t>(f.len);
        out.push_back(std::move(f));
    }
    // The record length is stored in 16 bits, and the flag byte is included in this sum.
    if (width > kMaxRecordLength)
        return makeError(DbfErrc::FieldDefinition, op, "records too wide");
    return out;
}

// Index 0 here is byte 1 of the file, so the count at index 3 lands at byte 4, where parseHeader
// reads it. The year is kept as one byte counted from 1900: 2024 becomes 124.
std::string headerStamp(std::uint32_t recordCount, const CivilDate& updated) {
    std::string b(7, '\0');
    b[0] = static_cast<char>((updated.year - 1900) & 0xFF);
    b[1] = static_cast<char>(updated.month);
    b[2] = static_cast<char>(updated.day);
    putU32(b, 3, recordCount);
    return b;
}

std::string buildHeader(const std::vector<FieldSpec>& fields, std::uint32_t recordCount,
                        const CivilDate& updated) {
    // Two fields give 32 + 64 + 1 = 97 bytes. kMaxFields keeps this within the 16 bits written
    // below.
    const std::size_t headerLength = kFileHeaderSize + kDescriptorSize * fields.size() + 1;
    std::uint32_t recordLength = 1;
    for (const FieldSpec& f : fields) recordLength += static_cast<std::uint32_t>(f.len);
    std::string b(headerLength, '\0');
    b[0] = static_cast<char>(kVersion3);
    b.replace(1, 7, headerStamp(recordCount, updated));
    putU16(b, 8, static_cast<std::uint32_t>(headerLength));
    putU16(b, 10, recordLength);
    std::size_t pos = kFileHeaderSize;
    for (const FieldSpec& f : fields) {
        // Replaces as many bytes as it writes, so the string keeps its length and the zeros behind
        // the name remain. A name over 11 characters would run into the type byte.
        b.replace(pos, f.name.size(), f.name);
        b[pos + 11] = f.type;
        b[pos + 16] = static_cast<char>(f.len);
        b[pos + 17] = static_cast<char>(f.dec);
        pos += kDescriptorSize;
    }
    b[pos] = static_cast<char>(kHeaderTerminator);
    return b;
}

}  // namespace tvx::tables
