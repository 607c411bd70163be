// Fuzz target: arbitrary bytes read as a table. Opening either fails with a table error or
// gives a table whose every record and field can be walked both ways, with and without
// passing deleted records; an accepted table also takes an appended record and a write, and
// reads back as a sound table afterwards.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "tervix/tables/table.h"

namespace {

using namespace tvx::tables;

// Two scratch files of this process, removed at its end.
struct ScratchFiles {
    // The process id in both names keeps fuzzing processes that run side by side from overwriting
    // each other's files.
    std::string read = "/tmp/fuzz_tervix_dbf." + std::to_string(::getpid()) + ".dbf";
    std::string write = "/tmp/fuzz_tervix_dbf." + std::to_string(::getpid()) + ".rw.dbf";
    ~ScratchFiles() {
        ::unlink(read.c_str());
        ::unlink(write.c_str());
    }
};

// O_TRUNC matters because the same path is written for input after input: without it a short input
// would keep the tail of a longer one before it.
void store(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0, "cannot write the scratch file " + path);
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from done. An input of size 0
    // skips it and leaves an empty file, which is still tried as a table.
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        FUZZ_CHECK(n > 0, "cannot write the scratch file " + path);
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// A refused call is an accepted outcome as long as its error is well formed; genCode may be 20 to
// 35, both ends included.
void checkError(const DbfError& e) {
    FUZZ_CHECK(e.subSystem == "DBF", "subsystem " + e.subSystem);
    FUZZ_CHECK(e.genCode() >= 20 && e.genCode() <= 35, "genCode " + std::to_string(e.genCode()));
    FUZZ_CHECK(!e.description.empty() && !e.operation.empty(), "an error without words");
}

void checkValue(const FieldSpec& f, const FieldValue& v) {
    // This comes before the std::get calls below, which throw when the value holds another type
    // than the one asked for.
    FUZZ_CHECK(typeLetter(v) == f.type, "field " + f.name + " read as another type");
    if (f.type == 'C')
        FUZZ_CHECK(std::get<std::string>(v).size() == static_cast<std::size_t>(f.len),
                   "text of field " + f.name + " not padded to its width");
    if (f.type == 'N') FUZZ_CHECK(std::isfinite(std::get<double>(v)), "number not finite");
    if (f.type == 'D') {
        const Day d = std::get<Day>(v);
        if (!d.empty()) {
            // The day number goes to year, month and day and back, and must come out unchanged. An
            // empty date has no calendar day, so it is passed over.
            const CivilDate c = civilDate(d.julian);
            FUZZ_CHECK(julianDay(c.year, c.month, c.day) == d.julian, "a date that is no day");
        }
    }
}

// Reads every field of the current record; answers how many read as values.
std::size_t readRecord(Table& t) {
    std::size_t values = 0;
    for (std::size_t i = 1; i <= t.fieldCount(); ++i) {
        // Field numbers for get start at 1 while fields() is indexed from 0: field 1 is described
        // by fields()[0].
        const auto v = t.get(static_cast<std::int64_t>(i));
        if (v.ok()) {
            checkValue(t.fields()[i - 1], v.value());
            ++values;
        } else {
            checkError(v.error());
        }
    }
    // The deleted mark can fail to read on its own. Its error is checked, but it does not enter
    // the count of values.
    if (const auto d = t.deleted(); !d.ok()) checkError(d.error());
    return values;
}

// Goes top to end, then bottom to start, over the current table. A positioning call that fails
// ends the walk quietly once its error is checked.
void walk(Table& t, bool skipDeleted) {
    const std::uint32_t count = t.recCount();
    if (const Status s = t.goTop(skipDeleted); !s.ok()) return checkError(s.error());
    std::uint32_t steps = 0;
    while (!t.eof()) {
        FUZZ_CHECK(t.recNo() >= 1 && t.recNo() <= count, "record number out of the table");
        readRecord(t);
        if (const Status s = t.skip(1, skipDeleted); !s.ok()) return checkError(s.error());
        // With 3 records the third step may reach the end, while a fourth fails the check, so a
        // skip that stands still is caught instead of looping.
        FUZZ_CHECK(++steps <= count, "walking forward does not end");
    }
    // This holds when deleted records are passed over too: the end of a table of 3 is record 4,
    // and that of an empty table is record 1.
    FUZZ_CHECK(t.recNo() == count + 1, "the end is not RecCount() + 1");
    if (const Status s = t.goBottom(skipDeleted); !s.ok()) return checkError(s.error());
    steps = 0;
    // Testing eof as well keeps the loop from reading a record when goBottom leaves the table at
    // its end.
    while (!t.bof() && !t.eof()) {
        readRecord(t);
        if (const Status s = t.skip(-1, skipDeleted); !s.ok()) return checkError(s.error());
        FUZZ_CHECK(++steps <= count + 1, "walking back does not end");
    }
}

void writeAndReread(const std::string& path) {
    auto opened = Table::open(path, OpenMode::ReadWrite);
    if (!opened.ok()) return checkError(opened.error());
    Table& t = *opened.value();
    const std::uint32_t count = t.recCount();
    if (count > 0) {
        (void)t.goTo(1);
        const FieldSpec& first = t.fields()[0];
        // The value follows the type of field 1; a type other than C, N or D gets a logical value.
        FieldValue v = first.type == 'C'   ? FieldValue{std::string("fuzz")}
                       : first.type == 'N' ? FieldValue{1.0}
                       : first.type == 'D' ? FieldValue{Day{julianDay(2024, 1, 31)}}
                                           : FieldValue{true};
        // A refused put does not end the run, unlike the other failures here: the append below is
        // tried either way.
        if (const Status s = t.put(1, v); !s.ok()) checkError(s.error());
    }
    if (const Status s = t.append(); !s.ok()) return checkError(s.error());
    // Records from the input may hold unreadable fields, but in a freshly appended one each field
    // must read as a value.
    FUZZ_CHECK(readRecord(t) == t.fieldCount(), "an appended record does not read back blank");
    FUZZ_CHECK(t.close().ok(), "closing a written table failed");
    auto again = Table::open(path, OpenMode::ReadOnly);
    FUZZ_CHECK(again.ok(), "a table we wrote does not open: " +
                               (again.ok() ? std::string() : again.error().description));
    FUZZ_CHECK(again.value()->recCount() == count + 1, "the appended record is not counted");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Being static, the names are made once and the files are removed at process exit, not after
    // each input.
    static const ScratchFiles files;
    store(files.read, data, size);
    {
        auto opened = Table::open(files.read, OpenMode::ReadOnly);
        // Bytes refused for reading are not tried for writing.
        if (!opened.ok()) {
            checkError(opened.error());
            return 0;
        }
        walk(*opened.value(), false);
        walk(*opened.value(), true);
    }
    // The write test gets its own copy of the input, so the put and append never touch the file
    // that was walked.
    store(files.write, data, size);
    writeAndReread(files.write);
    return 0;
}
