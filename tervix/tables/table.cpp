/*
 * Keeps a table file open with a current record and reads and writes records by position. Reads go
 * through record, which holds a window of consecutive records in memory; changes to records go
 * through writeAt, which writes the file first and then the same bytes in the window. The moving
 * methods set the record number and the end and beginning flags that field access relies on. The
 * position after the last record is valid: reading a field there gives a blank value, writing one
 * is refused. Changes mark the table modified, and commit, which close also runs, then stamps the
 * header.
 */
#include "tervix/tables/table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "tervix/tables/field_codec.h"
#include "tervix/tables/table_path.h"

namespace tvx::tables {

namespace {

constexpr std::size_t kWindowBytes = 64 * 1024;
// RecNo() at the end is RecCount() + 1, which must still be a record number.
constexpr std::uint32_t kMaxRecords = 0xFFFFFFFEu;

// Reads errno, so it must run before another system call can change it.
std::string systemReason() { return std::strerror(errno); }

CivilDate today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return {1970, 1, 1};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Reads up to `size` bytes at `offset`; answers how many were read, or -1.
long long readFully(int fd, char* out, std::size_t size, std::uint64_t offset) {
    // pread may give fewer bytes than asked for, so the loop goes on until the size is reached or
    // the file ends. An answer below `size` therefore means the end of the file, not an error.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
}

bool writeFully(int fd, std::string_view bytes, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as a failure too, or the loop might never end. Bytes written
        // before the failure stay in the file.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

Status Table::create(const std::string& path, const std::vector<FieldSpec>& fields) {
    static const std::string op = "dbCreate";
    // The fields are checked before the file is touched, so a bad list leaves an existing table as
    // it was.
    auto checked = checkFieldList(fields, op);
    if (!checked) return checked.error();
    // A named pipe or a device of that name is refused, never written into.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return makeError(DbfErrc::Create, op, path + " is no file");
    // O_TRUNC empties an existing table of this name. O_NONBLOCK keeps the call from waiting for a
    // reader if the path is a pipe after all.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return makeError(DbfErrc::Create, op, path + ": " + systemReason());
    std::string bytes = buildHeader(checked.value(), 0, today());
    bytes += static_cast<char>(kEndOfFile);
    const bool written = writeFully(fd, bytes, 0);
    // The reason is taken before close, which may set errno itself. When the write and the close
    // both fail, the write's reason is the one reported.
    const std::string reason = written ? "" : systemReason();
    if (::close(fd) != 0 && written)
        return makeError(DbfErrc::Create, op, path + ": " + systemReason());
    if (!written) return makeError(DbfErrc::Create, op, path + ": " + reason);
    return Ok{};
}

Result<std::unique_ptr<Table>> Table::open(const std::string& path, OpenMode mode) {
    static const std::string op = "dbUseArea";
    const bool readOnly = mode == OpenMode::ReadOnly;
    // Without blocking: a named pipe would otherwise wait for a writer (it is then refused
    // as no file below); regular files ignore the flag.
    const int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return makeError(DbfErrc::Open, op, path + ": " + systemReason());
    auto t = std::make_unique<Table>(Key{});
    // The table owns the descriptor from here on, so each early return below closes it through the
    // destructor.
    t->fd_ = fd;
    t->path_ = path;
    t->readOnly_ = readOnly;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return makeError(DbfErrc::Open, op, path + ": " + systemReason());
    if (!S_ISREG(st.st_mode)) return makeError(DbfErrc::NotATable, op, path + " is no file");
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    // The header's length is not known yet, so the longest possible header is read, or the whole
    // file if that is shorter.
    std::string start(static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kMaxHeaderLength)),
                      '\0');
    const long long got = readFully(fd, start.data(), start.size(), 0);
    if (got < 0) return makeError(DbfErrc::Read, op, path + ": " + systemReason());
    start.resize(static_cast<std::size_t>(got));
    auto header = parseHeader(start, fileSize, op, path);
    if (!header) return header.error();
    t->header_ = std::move(header.value());
    // Without the deleted filter this reads no record: it stands on record 1, or at the end in an
    // empty table.
    if (auto top = t->goTop(false); !top) return top.error();
    return t;
}

Table::~Table() { (void)close(); }

Status Table::close() {
    if (fd_ < 0) return Ok{};
    // commit needs the descriptor, so it comes before fd_ is reset. With fd_ at -1 a second close,
    // such as the destructor's, does nothing. The descriptor is closed even when commit fails, and
    // the error of commit is then the one answered.
    Status pending = commit();
    const int fd = fd_;
    fd_ = -1;
    window_.clear();
    windowCount_ = 0;
    if (::close(fd) != 0 && pending.ok())
        return makeError(DbfErrc::Write, "dbCloseArea", path_ + ": " + systemReason());
    return pending;
}

std::uint64_t Table::recordOffset(std::uint32_t n) const {
    // Records count from 1. With a header of 97 bytes and records of 20, record 3 starts at 97 + 2
    // * 20 = 137. The cast comes before the product, which can exceed 32 bits. For the record
    // count + 1 this is where append writes.
    return header_.headerLength + static_cast<std::uint64_t>(n - 1) * header_.recordLength;
}

// Needs n from 1 to the record count; callers test this. The pointer leads into the window and
// holds only until a later call loads another one, so use it before asking for the next record.
Result<const char*> Table::record(std::uint32_t n, const char* op) {
    if (fd_ < 0) return makeError(DbfErrc::NotInUse, op, path_ + " is closed");
    const std::size_t len = header_.recordLength;
    if (windowCount_ == 0 || n < windowFirst_ || n >= windowFirst_ + windowCount_) {
        // Records of 300 bytes give 65536 / 300 = 218 to a window. A record is loaded whole even
        // if it is longer than the window size.
        const auto capacity =
            static_cast<std::uint32_t>(std::max<std::size_t>(1, kWindowBytes / len));
        // Moving back reads the records before n, moving on those after it.
        std::uint32_t first = n;
        // With 218 records to a window, going back to record 500 loads 283 to 500, so further
        // steps back need no read. Up to record 218 the window starts at 1.
        if (windowCount_ != 0 && n < windowFirst_) first = n > capacity ? n - capacity + 1 : 1;
        const std::uint32_t count = std::min(capacity, header_.recordCount - first + 1);
        window_.resize(static_cast<std::size_t>(count) * len);
        // The buffer is about to be overwritten, so the window counts as empty until the read has
        // succeeded.
        windowCount_ = 0;
        const long long got = readFully(fd_, window_.data(), window_.size(), recordOffset(first));
        if (got < 0) return makeError(DbfErrc::Read, op, path_ + ": " + systemReason());
        // A record cut off by the end of the file is not counted. The call fails only if n itself
        // is not whole; the complete records before the cut stay readable.
        const auto whole = static_cast<std::uint32_t>(static_cast<std::size_t>(got) / len);
        if (first + whole <= n)
            return makeError(DbfErrc::Corrupt, op,
                             path_ + ": truncated records (record " + std::to_string(n) + ")");
        windowFirst_ = first;
        windowCount_ = whole;
    }
    return window_.data() + static_cast<std::size_t>(n - windowFirst_) * len;
}

Result<bool> Table::visible(std::uint32_t n, bool skipDeleted, const char* op) {
    // Without the filter no record is read, so moving costs no file access and meets no read
    // error.
    if (!skipDeleted) return true;
    auto r = record(n, op);
    if (!r) return r.error();
    return r.value()[0] != '*';
}

// Both flags are true together when there is no record to stand on: the table is empty or, with
// the filter, all records are deleted.
void Table::standAtEnd(bool bof) {
    recNo_ = header_.recordCount + 1;
    eof_ = true;
    bof_ = bof;
}

Status Table::goTo(std::int64_t n) {
    // The count + 1 is accepted as the end position. Deleted records can be reached by number, as
    // no filter applies here.
    if (n < 1 || n > static_cast<std::int64_t>(header_.recordCount) + 1)
        return makeError(DbfErrc::RecordRange, "dbGoto",
                         std::to_string(n) + " (the table has " +
                             std::to_string(header_.recordCount) + " records)");
    if (n == static_cast<std::int64_t>(header_.recordCount) + 1) {
        standAtEnd(header_.recordCount == 0);
        return Ok{};
    }
    recNo_ = static_cast<std::uint32_t>(n);
    eof_ = bof_ = false;
    return Ok{};
}

Status Table::goTop(bool skipDeleted) {
    for (std::uint32_t n = 1; n <= header_.recordCount; ++n) {
        auto v = visible(n, skipDeleted, "dbGoTop");
        // A read error returns before the position is set, so the table still stands where it did.
        if (!v) return v.error();
        if (v.value()) {
            recNo_ = n;
            eof_ = bof_ = false;
            return Ok{};
        }
    }
    standAtEnd(true);
    return Ok{};
}

Status Table::goBottom(bool skipDeleted) {
    // n is unsigned: the loop ends when it reaches 0 and does not run at all for an empty table,
    // so it cannot wrap.
    for (std::uint32_t n = header_.recordCount; n >= 1; --n) {
        auto v = visible(n, skipDeleted, "dbGoBottom");
        if (!v) return v.error();
        if (v.value()) {
            recNo_ = n;
            eof_ = bof_ = false;
            return Ok{};
        }
    }
    standAtEnd(true);
    return Ok{};
}

Status Table::skip(std::int64_t n, bool skipDeleted) {
    static const char* op = "dbSkip";
    const std::uint32_t count = header_.recordCount;
    // No move goes further than across the whole table.
    n = std::clamp<std::int64_t>(n, -(std::int64_t{count} + 2), std::int64_t{count} + 2);
    // A move by 0 leaves the position and both flags as they are, even on a deleted record.
    if (n == 0) return Ok{};
    if (n > 0) {
        bof_ = false;
        std::uint32_t at = recNo_;
        for (std::int64_t step = 0; step < n; ++step) {
            if (!skipDeleted) {
                // Without DELETED every record counts: jump at once.
                const std::int64_t target = static_cast<std::int64_t>(at) + (n - step);
                at = static_cast<std::uint32_t>(
                    std::min<std::int64_t>(target, std::int64_t{count} + 1));
                break;
            }
            std::uint32_t next = at + 1;
            while (next <= count) {
                auto v = visible(next, true, op);
                if (!v) return v.error();
                if (v.value()) break;
                ++next;
            }
            // From the end position next is already count + 2, so it is brought back to count + 1.
            at = std::min(next, count + 1);
            if (at > count) break;
        }
        if (at > count) {
            standAtEnd(false);
        } else {
            recNo_ = at;
            eof_ = false;
        }
        return Ok{};
    }
    eof_ = false;
    // The end counts as the place after the last record, so one step back from it reaches the last
    // record, or the last visible one.
    std::uint32_t at = std::min(recNo_, count + 1);
    for (std::int64_t step = 0; step < -n; ++step) {
        // at is never below 1 here, so previous is at least 0, which ends the search.
        std::uint32_t previous = at - 1;
        bool found = false;
        while (previous >= 1) {
            auto v = visible(previous, skipDeleted, op);
            if (!v) return v.error();
            if (v.value()) {
                found = true;
                break;
            }
            --previous;
        }
        if (!found) {
            // Past the first record: stand on the first one there is, with Bof() true.
            if (auto top = goTop(skipDeleted); !top) return top;
            // goTop clears the flag when it finds a record, so it is set afterwards. From record
            // 2, five steps back end on record 1 with Bof() true.
            bof_ = true;
            return Ok{};
        }
        at = previous;
    }
    recNo_ = at;
    bof_ = false;
    return Ok{};
}

std::string Table::fieldName(std::int64_t n) const {
    if (n < 1 || n > static_cast<std::int64_t>(header_.fields.size())) return {};
    return header_.fields[static_cast<std::size_t>(n - 1)].name;
}

std::size_t Table::fieldPos(std::string_view name) const {
    // Header names are upper case, so the search ignores the case of ASCII letters. Positions
    // count from 1, which leaves 0 for a name not found.
    const std::string wanted = upperAscii(name);
    for (std::size_t i = 0; i < header_.fields.size(); ++i)
        if (header_.fields[i].name == wanted) return i + 1;
    return 0;
}

Result<std::size_t> Table::fieldIndex(std::int64_t n, const char* op) const {
    if (n < 1 || n > static_cast<std::int64_t>(header_.fields.size()))
        return makeError(DbfErrc::NoField, op,
                         "number " + std::to_string(n) + " (the table has " +
                             std::to_string(header_.fields.size()) + " fields)");
    return static_cast<std::size_t>(n - 1);
}

Result<FieldValue> Table::get(std::int64_t n) {
    static const char* op = "FieldGet";
    auto index = fieldIndex(n, op);
    if (!index) return index.error();
    const FieldSpec& f = header_.fields[index.value()];
    // The field number is checked first, so a wrong one is an error at the end position too.
    if (eof_ && recNo_ > header_.recordCount) return blankValue(f);
    auto r = record(recNo_, op);
    if (!r) return r.error();
    // Offsets are counted from the start of the record, so the deletion flag is already included.
    const std::string_view bytes(r.value() + header_.offsets[index.value()],
                                 static_cast<std::size_t>(f.len));
    return decodeField(f, bytes, op);
}

Result<FieldValue> Table::get(std::string_view name) {
    const std::size_t n = fieldPos(name);
    if (n == 0) return makeError(DbfErrc::NoField, "FieldGet", std::string(name));
    return get(static_cast<std::int64_t>(n));
}

Status Table::writable(const char* op) const {
    if (fd_ < 0) return makeError(DbfErrc::NotInUse, op, path_ + " is closed");
    if (readOnly_) return makeError(DbfErrc::ReadOnly, op, path_);
    return Ok{};
}

Status Table::writeAt(std::uint64_t offset, std::string_view bytes, const char* op) {
    if (!writeFully(fd_, bytes, offset)) {
        // A failed write may have changed part of the bytes, so the next read must come from the
        // file.
        windowCount_ = 0;  // what the file holds now is not known
        return makeError(DbfErrc::Write, op, path_ + ": " + systemReason());
    }
    // Keep the read-ahead window what the file holds.
    if (windowCount_ != 0) {
        const std::uint64_t start = recordOffset(windowFirst_);
        const std::uint64_t end = start + window_.size();
        // Only the overlap is copied. If the window covers bytes 97 to 297, a write of 20 bytes at
        // 290 copies 7 of them. Header writes end before the window and appended records start
        // after it, so neither changes it.
        const std::uint64_t from = std::max(offset, start);
        const std::uint64_t to = std::min<std::uint64_t>(offset + bytes.size(), end);
        if (from < to)
            std::memcpy(window_.data() + (from - start), bytes.data() + (from - offset), to - from);
    }
    modified_ = true;
    return Ok{};
}

Status Table::put(std::int64_t n, const FieldValue& v) {
    static const char* op = "FieldPut";
    if (auto w = writable(op); !w) return w;
    auto index = fieldIndex(n, op);
    if (!index) return index.error();
    if (recNo_ > header_.recordCount)
        return makeError(DbfErrc::RecordRange, op, "no record at the end of " + path_);
    const FieldSpec& f = header_.fields[index.value()];
    // The value is encoded in a buffer of its own, so one that does not fit leaves both file and
    // window untouched.
    std::string bytes(static_cast<std::size_t>(f.len), ' ');
    if (auto e = encodeField(f, v, bytes.data(), op); !e) return e;
    return writeAt(recordOffset(recNo_) + header_.offsets[index.value()], bytes, op);
}

Status Table::put(std::string_view name, const FieldValue& v) {
    const std::size_t n = fieldPos(name);
    if (n == 0) return makeError(DbfErrc::NoField, "FieldPut", std::string(name));
    return put(static_cast<std::int64_t>(n), v);
}

Status Table::append() {
    static const char* op = "dbAppend";
    if (auto w = writable(op); !w) return w;
    if (header_.recordCount >= kMaxRecords)
        return makeError(DbfErrc::Write, op, path_ + " holds the most records a table can");
    std::string bytes(header_.recordLength, ' ');
    for (std::size_t i = 0; i < header_.fields.size(); ++i) {
        const FieldSpec& f = header_.fields[i];
        if (auto e = encodeField(f, blankValue(f), bytes.data() + header_.offsets[i], op); !e)
            return e;
    }
    // The new record overwrites the old end byte, so a new one is written right behind it in the
    // same write.
    bytes += static_cast<char>(kEndOfFile);
    const std::uint32_t n = header_.recordCount + 1;
    // The record first, then the count: a stop in between leaves a valid table.
    if (auto w = writeAt(recordOffset(n), bytes, op); !w) return w;
    if (auto w = writeAt(1, headerStamp(n, today()), op); !w) return w;
    // The count and the position change only after both writes. After a failure they are as
    // before, and another append writes to the same place.
    header_.recordCount = n;
    recNo_ = n;
    eof_ = bof_ = false;
    return Ok{};
}

Result<bool> Table::deleted() {
    if (recNo_ > header_.recordCount) return false;
    auto r = record(recNo_, "Deleted");
    if (!r) return r.error();
    return r.value()[0] == '*';
}

Status Table::setDeleted(bool deleted) {
    const char* op = deleted ? "dbDelete" : "dbRecall";
    if (auto w = writable(op); !w) return w;
    if (recNo_ > header_.recordCount)
        return makeError(DbfErrc::RecordRange, op, "no record at the end of " + path_);
    // Only the flag byte changes. The fields keep their bytes, so recalling the record brings them
    // back, and the position stays even if the record is now filtered out.
    return writeAt(recordOffset(recNo_), deleted ? "*" : " ", op);
}

Status Table::commit() {
    if (fd_ < 0 || readOnly_ || !modified_) return Ok{};
    // put and setDeleted do not touch the header, so the date of last update is written here.
    // writeAt would mark the table modified again, hence the direct write. After a failure the
    // mark stays, and the next commit tries again.
    if (!writeFully(fd_, headerStamp(header_.recordCount, today()), 1))
        return makeError(DbfErrc::Write, "dbCommit", path_ + ": " + systemReason());
    modified_ = false;
    return Ok{};
}

}  // namespace tvx::tables
