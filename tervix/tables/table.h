// One open table (a .dbf file of the classic version-3 layout): its fields, a current
// record, moving, reading and writing fields, appending, deleting and recalling records.
//
// Positions: records are numbered from 1; past the last record the table stands at its end,
// RecNo() = RecCount() + 1, where Eof() is true and fields read as blank values. Eof() and
// Bof() are both true in an empty table; Bof() is false after goTop() on a table with records
// and true after skip(-1) from the first record (which stays current); Eof() is true after
// skipping past the last record. Moving with `skipDeleted`
// (the DELETED setting) passes over deleted records; goTo() does not.
//
// Writes go to the file at once (a field's bytes, an appended record and the record count),
// so a program that stops at any point leaves a table every reader accepts; commit() and
// close() also write the date of last update. A value is checked before any byte is written,
// so a refused write leaves the file as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tervix/tables/dbf_error.h"
#include "tervix/tables/dbf_header.h"
#include "tervix/tables/field.h"

namespace tvx::tables {

enum class OpenMode { ReadWrite, ReadOnly };

class Table {
public:
    // Writes a new table with no records (replacing a file of that name).
    static Status create(const std::string& path, const std::vector<FieldSpec>& fields);
    // Opens a table, standing on its first record.
    static Result<std::unique_ptr<Table>> open(const std::string& path, OpenMode mode);

    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    ~Table();  // closes; an error on closing is lost (call close() to see it)

    // Writes what is pending and closes the file; later calls do nothing.
    Status close();

    const std::string& path() const { return path_; }
    bool readOnly() const { return readOnly_; }

    std::uint32_t recCount() const { return header_.recordCount; }
    std::uint32_t recNo() const { return recNo_; }
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }

    // Goes to record n (1 to RecCount() + 1; the latter is the end). Not a move: deleted
    // records are not passed over.
    Status goTo(std::int64_t n);
    Status goTop(bool skipDeleted);
    Status goBottom(bool skipDeleted);
    Status skip(std::int64_t n, bool skipDeleted);

    // Fields, numbered from 1.
    std::size_t fieldCount() const { return header_.fields.size(); }
    const std::vector<FieldSpec>& fields() const { return header_.fields; }
    // "" when there is no field n.
    std::string fieldName(std::int64_t n) const;
    // The number of the field of that name (letter case ignored), 0 when there is none.
    std::size_t fieldPos(std::string_view name) const;

    Result<FieldValue> get(std::int64_t n);
    Result<FieldValue> get(std::string_view name);
    Status put(std::int64_t n, const FieldValue& v);
    Status put(std::string_view name, const FieldValue& v);

    // Adds a blank record at the end and stands on it.
    Status append();
    // The current record's deletion flag (false at the end).
    Result<bool> deleted();
    // Marks the current record deleted (true) or recalls it (false).
    Status setDeleted(bool deleted);

    // Writes the record count and the date of last update to the header.
    Status commit();

private:
    struct Key {
        explicit Key() = default;
    };

public:
    // Made by open() only (the key is private).
    explicit Table(Key) {}

private:
    Result<const char*> record(std::uint32_t n, const char* op);
    Result<bool> visible(std::uint32_t n, bool skipDeleted, const char* op);
    Status writeAt(std::uint64_t offset, std::string_view bytes, const char* op);
    Status writable(const char* op) const;
    std::uint64_t recordOffset(std::uint32_t n) const;
    void standAtEnd(bool bof);
    Result<std::size_t> fieldIndex(std::int64_t n, const char* op) const;

    int fd_ = -1;
    std::string path_;
    bool readOnly_ = false;
    bool modified_ = false;
    TableHeader header_;
    std::uint32_t recNo_ = 1;
    bool eof_ = true;
    bool bof_ = true;
    // A window of whole records read ahead from the file (records first_ to first_+count_-1).
    std::vector<char> window_;
    std::uint32_t windowFirst_ = 0;
    std::uint32_t windowCount_ = 0;
};

}  // namespace tvx::tables
