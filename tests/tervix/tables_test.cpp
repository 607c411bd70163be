// Tables (.dbf files of the classic version-3 layout) and work areas: round trips of every
// field type, moving with and without deleted records at the edges, the bytes written, and
// every kind of bad input answered by its own error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "runtime_support.h"
#include "tervix/builtins/environment_state.h"
#include "tervix/program.h"
#include "tervix/tables/field_codec.h"
#include "tervix/tables/table.h"
#include "tervix/tables/table_path.h"
#include "tervix/tables/work_areas.h"

namespace tvx::tables {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A folder of its own for each test, removed afterwards.
class TempFolder {
public:
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a mutable string,
    // and path_ is taken from it after the call. Without a folder no test here could mean
    // anything, hence the abort.
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "tervix-tables-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    // The error_code overload of remove_all reports a failure instead of throwing, which matters
    // in a destructor.
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Stream buffer iterators copy the bytes unfiltered, blanks and zero bytes included. A file that
// cannot be opened comes back as an empty string, not as an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncation matters because tests rewrite one path with contents of different lengths, and a
// shorter case must not keep the tail of the one before.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The widths give a record of 1 + 10 + 8 + 8 + 1 = 28 bytes with the deletion mark in front, so
// NAME starts at offset 1, QTY at 11, BORN at 19 and OK at 27. Tests that patch or cut files
// compute their offsets from this list, so changing it shifts them. The names are in lower case on
// purpose: tables hand them back in upper case.
const std::vector<FieldSpec> kPeople = {
    {"name", 'C', 10, 0}, {"qty", 'N', 8, 2}, {"born", 'D', 8, 0}, {"ok", 'L', 1, 0}};

Day day(int y, int m, int d) { return Day{julianDay(y, m, d)}; }

// On failure this records a test failure and returns null, so a caller that goes on to use the
// table asserts the pointer first where a null is a real possibility.
std::unique_ptr<Table> openOk(const std::string& path, OpenMode mode = OpenMode::ReadWrite) {
    auto t = Table::open(path, mode);
    EXPECT_TRUE(t.ok()) << (t.ok() ? "" : t.error().description);
    return t.ok() ? std::move(t.value()) : nullptr;
}

// The explicit string_view picks the lookup by name over the one by field number. After a failed
// read the default FieldValue lets the test carry on to its comparison.
FieldValue getOk(Table& t, const char* name) {
    auto v = t.get(std::string_view(name));
    EXPECT_TRUE(v.ok()) << (v.ok() ? "" : v.error().description);
    return v.ok() ? v.value() : FieldValue{};
}

// A table of `count` records whose QTY is the record number, with `deleted` records marked.
std::string numberedTable(const TempFolder& dir, std::uint32_t count,
                          const std::vector<std::uint32_t>& deleted) {
    // The name is fixed, so a second call with the same folder creates the same file again.
    const std::string path = dir.file("numbered.dbf");
    EXPECT_TRUE(Table::create(path, kPeople).ok());
    auto t = openOk(path);
    // append leaves the table standing on the new record, so put needs no goTo before it. QTY then
    // proves in later tests which record's bytes were really read, independently of what recNo
    // reports.
    for (std::uint32_t n = 1; n <= count; ++n) {
        EXPECT_TRUE(t->append().ok());
        EXPECT_TRUE(t->put("QTY", static_cast<double>(n)).ok());
    }
    // Marking comes after the appends because goTo refuses record numbers beyond the end position.
    for (const std::uint32_t n : deleted) {
        EXPECT_TRUE(t->goTo(n).ok());
        EXPECT_TRUE(t->setDeleted(true).ok());
    }
    // Closing here means that the caller's own opening, or its raw read of the bytes, starts from
    // a finished file.
    EXPECT_TRUE(t->close().ok());
    return path;
}

// An impossible date gives 0 and not a neighbouring day: 30 February 2024 is refused, while 29
// February of that leap year survives the trip to a day number and back. Year 0 is refused as
// well.
TEST(Dates, JulianDaysAreTheRuntimesDayNumbers) {
    EXPECT_EQ(julianDay(2000, 1, 1), 2451545);
    EXPECT_EQ(julianDay(1970, 1, 1), 2440588);
    EXPECT_EQ(julianDay(2024, 2, 30), 0);
    EXPECT_EQ(julianDay(0, 1, 1), 0);
    const CivilDate c = civilDate(julianDay(2024, 2, 29));
    EXPECT_EQ(c.year, 2024);
    EXPECT_EQ(c.month, 2);
    EXPECT_EQ(c.day, 29);
}

TEST(Table, RoundTripOfEveryFieldType) {
    TempFolder dir;
    const std::string path = dir.file("people.dbf");
    ASSERT_TRUE(Table::create(path, kPeople).ok());
    {
        // The inner scope ends this Table before the file is opened again, so the values checked
        // below come from the disk and not from memory.
        auto t = openOk(path);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->recCount(), 0u);
        EXPECT_EQ(t->fieldCount(), 4u);
        // Fields count from 1, and the lower-case name given to create comes back in upper case. A
        // number past the last field yields an empty name.
        EXPECT_EQ(t->fieldName(2), "QTY");
        EXPECT_EQ(t->fieldName(5), "");
        // Lookup by name ignores case and answers 0 for an unknown name, which cannot be confused
        // with a field because numbering starts at 1.
        EXPECT_EQ(t->fieldPos("Born"), 3u);
        EXPECT_EQ(t->fieldPos("nope"), 0u);
        ASSERT_TRUE(t->append().ok());
        ASSERT_TRUE(t->put("name", std::string("Ann")).ok());
        // Field 2 is QTY, so this goes through the overload by number while its neighbours go by
        // name.
        ASSERT_TRUE(t->put(2, 12.5).ok());
        ASSERT_TRUE(t->put("BORN", day(1999, 12, 31)).ok());
        ASSERT_TRUE(t->put("ok", true).ok());
        ASSERT_TRUE(t->append().ok());  // left blank
        ASSERT_TRUE(t->append().ok());
        // A text longer than its field is cut without an error: of these 27 characters the first
        // ten, " lead blan", are kept, leading blank included.
        ASSERT_TRUE(t->put("NAME", std::string(" lead blank and far too long")).ok());
        // -0.125 is exact in binary, so with two decimals it is a true tie and shows which way
        // halves go.
        ASSERT_TRUE(t->put("QTY", -0.125).ok());
        ASSERT_TRUE(t->close().ok());
    }
    auto t = openOk(path, OpenMode::ReadOnly);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->recCount(), 3u);
    // Opening already stands on the first record; no goTop is needed before reading.
    EXPECT_EQ(t->recNo(), 1u);
    EXPECT_EQ(getOk(*t, "NAME"), FieldValue{std::string("Ann       ")});
    EXPECT_EQ(getOk(*t, "QTY"), FieldValue{12.5});
    EXPECT_EQ(getOk(*t, "BORN"), FieldValue{day(1999, 12, 31)});
    EXPECT_EQ(getOk(*t, "OK"), FieldValue{true});
    // The second argument says whether deleted records are passed over; false visits them like the
    // others.
    ASSERT_TRUE(t->skip(1, false).ok());
    // The untouched record shows the blank value of each type: ten blanks, 0, the empty day and
    // false. A short text such as "Ann" likewise reads back padded to the full width.
    EXPECT_EQ(getOk(*t, "NAME"), FieldValue{std::string(10, ' ')});
    EXPECT_EQ(getOk(*t, "QTY"), FieldValue{0.0});
    EXPECT_EQ(getOk(*t, "BORN"), FieldValue{Day{}});
    EXPECT_EQ(getOk(*t, "OK"), FieldValue{false});
    ASSERT_TRUE(t->skip(1, false).ok());
    EXPECT_EQ(getOk(*t, "NAME"), FieldValue{std::string(" lead blan")});
    EXPECT_EQ(getOk(*t, "QTY"), FieldValue{-0.13});  // halves away from zero
    // At the end every field reads as its blank value.
    ASSERT_TRUE(t->skip(1, false).ok());
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(getOk(*t, "QTY"), FieldValue{0.0});
}

TEST(Table, BytesOnDiskFollowTheClassicLayout) {
    TempFolder dir;
    const std::string path = dir.file("layout.dbf");
    ASSERT_TRUE(Table::create(path, kPeople).ok());
    auto t = openOk(path);
    ASSERT_TRUE(t->append().ok());
    ASSERT_TRUE(t->put("NAME", std::string("Bo")).ok());
    ASSERT_TRUE(t->put("QTY", 3.14159).ok());
    ASSERT_TRUE(t->put("BORN", day(2024, 2, 9)).ok());
    ASSERT_TRUE(t->append().ok());
    ASSERT_TRUE(t->setDeleted(true).ok());
    // The table stays open while its bytes are read below, so commit alone has to bring the
    // header, both records and the end mark to the file.
    ASSERT_TRUE(t->commit().ok());
    const std::string b = readFile(path);
    // A 32-byte file header, one 32-byte descriptor for each of the four fields and a terminator
    // byte make 161.
    const std::size_t header = 32 + 4 * 32 + 1;
    const std::size_t record = 1 + 10 + 8 + 8 + 1;
    // Two records of 28 bytes follow the 161 of the header, and the last byte is the end-of-file
    // mark: 161 + 56 + 1 = 218.
    ASSERT_EQ(b.size(), header + 2 * record + 1);
    EXPECT_EQ(b[0], '\x03');
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The year is stored as years since 1900, which is how tm_year counts too, so 2024 is byte
    // 124. tm_mon counts from 0 and needs the 1 added.
    EXPECT_EQ(static_cast<unsigned char>(b[1]), local.tm_year);
    EXPECT_EQ(static_cast<unsigned char>(b[2]), local.tm_mon + 1);
    EXPECT_EQ(static_cast<unsigned char>(b[3]), local.tm_mday);
    // The record count is four bytes, low byte first. The length is passed explicitly because a C
    // string would end at the first zero byte.
    EXPECT_EQ(b.substr(4, 4), std::string("\x02\x00\x00\x00", 4));
    // The cast to unsigned char keeps a byte above 127 from being sign-extended where char is
    // signed: the low byte of 161 is 0xA1 and would otherwise turn the whole value negative.
    EXPECT_EQ(static_cast<unsigned char>(b[8]) | static_cast<unsigned char>(b[9]) << 8, header);
    EXPECT_EQ(static_cast<unsigned char>(b[10]) | static_cast<unsigned char>(b[11]) << 8, record);
    // The name takes eleven bytes and is filled up with zeros, which leaves ten for the name
    // itself and one for the closing zero.
    EXPECT_EQ(b.substr(32, 11), std::string("NAME\0\0\0\0\0\0\0", 11));
    EXPECT_EQ(b[32 + 11], 'C');
    // The second descriptor begins at 32 + 32 = 64. Within a descriptor, byte 11 is the type, byte
    // 16 the width and byte 17 the decimals, here those of QTY.
    EXPECT_EQ(b[64 + 11], 'N');
    EXPECT_EQ(b[64 + 16], 8);
    EXPECT_EQ(b[64 + 17], 2);
    EXPECT_EQ(b[header - 1], '\x0D');
    // Read from the left: a blank deletion mark, "Bo" padded to 10, 3.14 right-aligned in 8, the
    // date as yyyymmdd, and F, because OK was not set and an appended record starts out false.
    EXPECT_EQ(b.substr(header, record), " Bo            3.1420240209F");
    // The star marks the record as deleted. An appended record is not plain blanks throughout: its
    // number is written out as 0.00 and its logical as F, while text and date stay blank.
    EXPECT_EQ(b.substr(header + record, record), "*              0.00        F");
    EXPECT_EQ(b.back(), '\x1A');
}

TEST(FieldCodec, NumbersAreRoundedRightAlignedAndRefusedWhenTheyDoNotFit) {
    struct Case {
        int len;
        int dec;
        double value;
        const char* bytes;  // nullptr: does not fit
    };
    // The cases sit on the borders. 2.675 lies slightly below the tie in binary yet must give
    // 2.68, so rounding follows the decimal form. -0.004 rounds to zero and loses its sign. 999.5
    // has three digits before rounding but becomes 1000, which width 3 cannot hold, so the fit is
    // judged after rounding. -999 and 1e11 fill their widths exactly.
    const Case cases[] = {
        {8, 2, 3.14159, "    3.14"},
        {8, 2, 2.675, "    2.68"},
        {8, 2, -0.004, "    0.00"},
        {5, 2, -1.5, "-1.50"},
        {3, 0, 999, "999"},
        {3, 0, 999.5, nullptr},
        {4, 1, 12345.6, nullptr},
        {4, 0, -999, "-999"},
        {10, 0, 0.5, "         1"},
        {6, 3, 1e300, nullptr},
        {12, 0, 1e11, "100000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.len) + "," +
                     std::to_string(c.dec));
        const FieldSpec f{"N", 'N', c.len, c.dec};
        // The filler shows which bytes were written: a refused number must leave the destination
        // as it was, and a stored one must cover the full width.
        std::string out(static_cast<std::size_t>(c.len), '#');
        const Status s = encodeField(f, c.value, out.data(), "FieldPut");
        if (c.bytes == nullptr) {
            ASSERT_FALSE(s.ok());
            EXPECT_EQ(s.error().code, DbfErrc::DataWidth);
            EXPECT_EQ(out, std::string(static_cast<std::size_t>(c.len), '#'));
        } else {
            ASSERT_TRUE(s.ok()) << s.error().description;
            EXPECT_EQ(out, c.bytes);
        }
    }
}

TEST(FieldCodec, StoredBytesReadAsValuesOrAsDamage) {
    struct Case {
        char type;
        int len;
        const char* bytes;
        bool damaged;
        FieldValue value;
    };
    // A number may stand at either side of its field, may carry an exponent, and keeps decimals
    // written in the bytes even though the field declares none. An unfinished exponent, a lone
    // minus sign, stars and a value too large for a double are damage, not zero. A date of blanks
    // or of zeros is the empty day, but 29 February 2023 is damage. For a logical, "?" counts as
    // false while "x" is damage.
    const Case cases[] = {
        {'N', 6, "  -2.5", false, -2.5},
        {'N', 6, "      ", false, 0.0},
        {'N', 6, "2.5   ", false, 2.5},
        {'N', 8, "1.5E+03 ", false, 1500.0},
        {'N', 6, "  1e-1", false, 0.1},
        {'N', 6, "  1e  ", true, 0.0},
        {'N', 6, "9e9999", true, 0.0},
        {'N', 6, " 1x3  ", true, 0.0},
        {'N', 6, "******", true, 0.0},
        {'N', 3, " - ", true, 0.0},
        {'D', 8, "20240229", false, day(2024, 2, 29)},
        {'D', 8, "        ", false, Day{}},
        {'D', 8, "00000000", false, Day{}},
        {'D', 8, "20230229", true, Day{}},
        {'D', 8, "2024-2-9", true, Day{}},
        {'L', 1, "Y", false, true},
        {'L', 1, "?", false, false},
        {'L', 1, "x", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.type) + " \"" + c.bytes + "\"");
        const FieldSpec f{"F", c.type, c.len, 0};
        const auto v = decodeField(f, c.bytes, "FieldGet");
        if (c.damaged) {
            ASSERT_FALSE(v.ok());
            EXPECT_EQ(v.error().code, DbfErrc::Corrupt);
            // The field's name has to be in the message, since one damaged value says nothing
            // about which column it came from.
            EXPECT_THAT(v.error().description, HasSubstr("field F"));
        } else {
            ASSERT_TRUE(v.ok()) << v.error().description;
            EXPECT_EQ(v.value(), c.value);
        }
    }
}

// One move and where it leaves the table.
struct Move {
    const char* what;
    std::vector<std::uint32_t> deleted;  // records marked deleted (of 5)
    bool skipDeleted;
    // Runs on a freshly opened table, which stands on record 1; moves that start elsewhere
    // position it themselves first.
    std::function<Status(Table&)> act;
    // The expected place afterwards. With five records, 6 is the end position, one past the last.
    std::uint32_t recNo;
    bool eof;
    bool bof;
};

// The end is a position of its own, one past the last record, with eof set. There is no matching
// position before the first: a move that runs out at the front stays on the first visible record
// and sets bof.
TEST(Table, MovesAtTheEdgesWithAndWithoutDeletedRecords) {
    const std::vector<std::uint32_t> none;
    // Marking 1, 3 and 5 hides both edges and the middle, so that 2 and 4 are the first and last
    // visible records.
    const std::vector<std::uint32_t> some = {1, 3, 5};
    const std::vector<std::uint32_t> all = {1, 2, 3, 4, 5};
    // The outer lambda binds the flag and returns the move itself, so a table row can write
    // top(true) where an action is expected.
    const auto top = [](bool sd) { return [sd](Table& t) { return t.goTop(sd); }; };
    const auto bottom = [](bool sd) { return [sd](Table& t) { return t.goBottom(sd); }; };
    const std::vector<Move> moves = {
        {"top", none, false, top(false), 1, false, false},
        {"skip -1 from the first", none, false, [](Table& t) { return t.skip(-1, false); }, 1,
         false, true},
        {"skip past the last", none, false,
         [](Table& t) {
             (void)t.goBottom(false);
             // Going past record 5 is a success that ends at 6 with eof set, not an error.
             return t.skip(1, false);
         },
         6, true, false},
        {"skip 2 from the end stays there", none, false,
         [](Table& t) {
             (void)t.goTo(6);
             // A forward move from the end does not count on to 8; the position stays at 6.
             return t.skip(2, false);
         },
         6, true, false},
        {"skip -1 from the end", none, false,
         [](Table& t) {
             (void)t.goTo(6);
             // One step back from the end lands on the last record, 5, and clears eof.
             return t.skip(-1, false);
         },
         5, false, false},
        {"skip 3", none, false, [](Table& t) { return t.skip(3, false); }, 4, false, false},
        {"skip -100 from 4", none, false,
         [](Table& t) {
             (void)t.goTo(4);
             // From 4 a step of -100 stops at record 1 and sets bof, however far it would have
             // gone.
             return t.skip(-100, false);
         },
         1, false, true},
        {"skip 100", none, false, [](Table& t) { return t.skip(100, false); }, 6, true, false},
        {"top passes deleted", some, true, top(true), 2, false, false},
        {"top keeps deleted without DELETED", some, false, top(false), 1, false, false},
        {"bottom passes deleted", some, true, bottom(true), 4, false, false},
        {"skip 1 passes deleted", some, true,
         [](Table& t) {
             (void)t.goTop(true);
             // The top is 2 here; one visible step passes the deleted 3 and lands on 4, so the
             // count is of visible records.
             return t.skip(1, true);
         },
         4, false, false},
        {"skip past the last visible", some, true,
         [](Table& t) {
             (void)t.goTo(4);
             // Record 5 is deleted, so nothing visible follows 4 and the move ends at 6 with eof
             // set.
             return t.skip(1, true);
         },
         6, true, false},
        {"skip -1 before the first visible", some, true,
         [](Table& t) {
             (void)t.goTo(2);
             // Record 1 is deleted, so the search backwards finds nothing and the table returns to
             // 2, the first visible record, with bof set rather than resting on a hidden one.
             return t.skip(-1, true);
         },
         2, false, true},
        {"goto ignores DELETED", some, true, [](Table& t) { return t.goTo(3); }, 3, false, false},
        {"goto the end", some, true, [](Table& t) { return t.goTo(6); }, 6, true, false},
        {"top with every record deleted", all, true, top(true), 6, true, true},
        {"bottom with every record deleted", all, true, bottom(true), 6, true, true},
        {"skip -1 with every record deleted", all, true, [](Table& t) { return t.skip(-1, true); },
         6, true, true},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        TempFolder dir;
        // A new file for each move keeps the position and flags left by one case from leaking into
        // the next.
        auto t = openOk(numberedTable(dir, 5, m.deleted));
        ASSERT_TRUE(t);
        const Status s = m.act(*t);
        ASSERT_TRUE(s.ok()) << s.error().description;
        EXPECT_EQ(t->recNo(), m.recNo);
        EXPECT_EQ(t->eof(), m.eof);
        EXPECT_EQ(t->bof(), m.bof);
        // At the end QTY reads as its blank 0 and not as the record number, so the comparison
        // makes sense only on a real record.
        if (!t->eof()) {
            EXPECT_EQ(getOk(*t, "QTY"), FieldValue{static_cast<double>(m.recNo)});
        }
    }
}

// With no records the end position is 0 + 1 = 1, and both eof and bof hold there whichever way the
// table is moved. The flag for deleted records makes no difference.
TEST(Table, EmptyTableIsAtBothEnds) {
    TempFolder dir;
    auto t = openOk(numberedTable(dir, 0, {}));
    ASSERT_TRUE(t);
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        const Status s = pass == 0   ? t->goTop(false)
                         : pass == 1 ? t->goBottom(true)
                                     : t->skip(-1, false);
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(t->recNo(), 1u);
        EXPECT_TRUE(t->eof());
        EXPECT_TRUE(t->bof());
    }
}

TEST(Table, DeleteAndRecallAreKeptInTheFile) {
    TempFolder dir;
    // Starts with record 2 marked; the test swaps the mark to record 3, so that both a removed and
    // a new mark have to reach the file.
    const std::string path = numberedTable(dir, 3, {2});
    auto t = openOk(path);
    ASSERT_TRUE(t->goTo(2).ok());
    EXPECT_TRUE(t->deleted().value());
    ASSERT_TRUE(t->setDeleted(false).ok());
    ASSERT_TRUE(t->goTo(3).ok());
    ASSERT_TRUE(t->setDeleted(true).ok());
    ASSERT_TRUE(t->close().ok());
    auto again = openOk(path);
    const bool expected[] = {false, false, true};
    for (std::uint32_t n = 1; n <= 3; ++n) {
        ASSERT_TRUE(again->goTo(n).ok());
        EXPECT_EQ(again->deleted().value(), expected[n - 1]) << n;
    }
    // With three records 4 is the end position, where deleted answers false instead of failing.
    ASSERT_TRUE(again->goTo(4).ok());
    EXPECT_FALSE(again->deleted().value());
}

TEST(Table, WrongUseOfFieldsAndRecordsIsRefusedAndLeavesTheFileAsItWas) {
    TempFolder dir;
    const std::string path = numberedTable(dir, 2, {});
    const std::string before = readFile(path);
    // Two tables on one path are accepted at this level, even with one of them writable. Refusing
    // that is left to the work areas, as the test of bad areas further down shows.
    auto rw = openOk(path);
    auto ro = openOk(path, OpenMode::ReadOnly);
    ASSERT_TRUE(rw && ro);
    struct Case {
        // Names the case in the failure trace, since the assertions below are shared by the whole
        // list.
        const char* what;
        std::function<Status()> act;
        DbfErrc code;
        // The expected operation is the one the program called: setDeleted reports dbDelete or
        // dbRecall depending on its argument.
        const char* operation;
    };
    // QTY is 8 wide with 2 decimals, so 123456.00 needs nine characters and is refused. With two
    // records goTo accepts 1 to 3, where 3 is the end, and refuses 0 and 4.
    const std::vector<Case> cases = {
        {"a text into a number", [&] { return rw->put("QTY", std::string("12")); },
         DbfErrc::DataType, "FieldPut"},
        {"a number into a date", [&] { return rw->put("BORN", 3.0); }, DbfErrc::DataType,
         "FieldPut"},
        {"a logical into a text", [&] { return rw->put(1, true); }, DbfErrc::DataType, "FieldPut"},
        {"a number too wide", [&] { return rw->put("QTY", 123456.0); }, DbfErrc::DataWidth,
         "FieldPut"},
        {"no such field name", [&] { return rw->put("NOPE", 1.0); }, DbfErrc::NoField, "FieldPut"},
        {"field number 0", [&] { return rw->put(0, 1.0); }, DbfErrc::NoField, "FieldPut"},
        {"field number 5", [&] { return rw->put(5, 1.0); }, DbfErrc::NoField, "FieldPut"},
        {"reading no such field",
         [&] { return Status(rw->get("NOPE").ok() ? Status(Ok{}) : rw->get("NOPE").error()); },
         DbfErrc::NoField, "FieldGet"},
        {"goto 0", [&] { return rw->goTo(0); }, DbfErrc::RecordRange, "dbGoto"},
        {"goto past the end", [&] { return rw->goTo(4); }, DbfErrc::RecordRange, "dbGoto"},
        {"writing at the end",
         [&] {
             (void)rw->goTo(3);
             // Moving to the end is allowed; it is the write there that has no record to go to.
             return rw->put("QTY", 1.0);
         },
         DbfErrc::RecordRange, "FieldPut"},
        {"deleting at the end",
         [&] {
             (void)rw->goTo(3);
             return rw->setDeleted(true);
         },
         DbfErrc::RecordRange, "dbDelete"},
        {"writing read-only", [&] { return ro->put("QTY", 1.0); }, DbfErrc::ReadOnly, "FieldPut"},
        {"appending read-only", [&] { return ro->append(); }, DbfErrc::ReadOnly, "dbAppend"},
        {"deleting read-only", [&] { return ro->setDeleted(true); }, DbfErrc::ReadOnly, "dbDelete"},
        {"recalling read-only", [&] { return ro->setDeleted(false); }, DbfErrc::ReadOnly,
         "dbRecall"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)rw->goTo(1);
        // The writable table was put back on record 1 just before, because some cases leave it at
        // the end and would make the next one fail for the wrong reason.
        const Status s = c.act();
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error().code, c.code);
        // The numeric value of the enum is what a program sees as e:genCode, so renumbering
        // DbfErrc would change the behaviour of running programs.
        EXPECT_EQ(s.error().genCode(), static_cast<int>(c.code));
        EXPECT_EQ(s.error().operation, c.operation);
        EXPECT_EQ(s.error().subSystem, "DBF");
        EXPECT_THAT(s.error().description, HasSubstr(describe(c.code)));
    }
    // Closing comes before the comparison so that anything a refused call had left pending would
    // reach the file and be noticed.
    ASSERT_TRUE(rw->close().ok());
    EXPECT_EQ(readFile(path), before);
}

TEST(Table, BadFieldListsAreRefusedBeforeAnyFileIsWritten) {
    struct Case {
        const char* what;
        std::vector<FieldSpec> fields;
    };
    // The rows step just over the limits: names have 1 to 10 characters without blanks and start
    // with no digit, and two names that differ only in case are the same name. A text is 1 to 255
    // wide. A number of width 4 cannot have 3 decimals, since even 0.123 takes five characters.
    const std::vector<Case> cases = {
        {"no fields", {}},
        {"a name of 11 characters", {{"ABCDEFGHIJK", 'C', 5, 0}}},
        {"an empty name", {{"", 'C', 5, 0}}},
        {"a name with a blank", {{"A B", 'C', 5, 0}}},
        {"a name starting with a digit", {{"1A", 'C', 5, 0}}},
        {"a name given twice", {{"A", 'C', 5, 0}, {"a", 'N', 5, 0}}},
        {"an unknown type", {{"A", 'X', 5, 0}}},
        {"a text of width 0", {{"A", 'C', 0, 0}}},
        {"a text of width 256", {{"A", 'C', 256, 0}}},
        {"a number with too many decimals", {{"A", 'N', 4, 3}}},
        {"a number of width 33", {{"A", 'N', 33, 0}}},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("bad.dbf");
        const Status s = Table::create(path, c.fields);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error().code, DbfErrc::FieldDefinition);
        EXPECT_EQ(s.error().operation, "dbCreate");
        // The list has to be checked before the file is created, or a refused definition would
        // leave a useless file behind.
        EXPECT_FALSE(fs::exists(path));
    }
    // Date and logical fields get their one width whatever was asked for.
    ASSERT_TRUE(Table::create(dir.file("good.dbf"), {{"d", 'd', 3, 1}, {"l", 'L', 0, 0}}).ok());
    auto t = openOk(dir.file("good.dbf"));
    // Name and type letter are both turned to upper case, and a requested width of 3 with 1
    // decimal becomes 8 with 0.
    EXPECT_EQ(t->fields()[0], (FieldSpec{"D", 'D', 8, 0}));
    EXPECT_EQ(t->fields()[1], (FieldSpec{"L", 'L', 1, 0}));
}

TEST(Table, FilesThatAreNoSoundTableAreRefusedWhenOpened) {
    TempFolder dir;
    // A good file to damage: 161 header bytes, three records of 28 and the end mark, 246 bytes
    // altogether.
    const std::string good = readFile(numberedTable(dir, 3, {}));
    const std::size_t header = 32 + 4 * 32 + 1;
    // Overwrites as many bytes as it is given, so the file keeps its size and only the patched
    // field is wrong. Patches containing zero bytes need an explicit length, or they would end at
    // the first zero.
    const auto patched = [&](std::size_t at, const std::string& bytes) {
        std::string b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    struct Case {
        const char* what;
        std::string bytes;
        // NotATable is for files that are something else, Corrupt for a table that contradicts
        // itself. A memo field falls under the first: its type is a proper letter, but not one
        // that these tables read.
        DbfErrc code;
        const char* detail;
    };
    // Cutting 10 of 246 bytes leaves 75 after the header, which is two whole records and a piece,
    // hence "2 of 3". A header length of 0x30 is 48, less than the 65 that one field needs; 0x50
    // is 80 and ends in the middle of the second descriptor. A record length of 5 cannot hold
    // fields that need 28. Offset 96 + 16 is the width byte of BORN.
    const std::vector<Case> cases = {
        {"an empty file", "", DbfErrc::NotATable, "is empty"},
        {"a text file", "just some words, and no table at all, written by hand\n",
         DbfErrc::NotATable, "bad.dbf"},
        {"a header cut short", good.substr(0, 20), DbfErrc::Corrupt, "truncated header"},
        {"descriptors cut short", good.substr(0, 100), DbfErrc::Corrupt, "truncated header"},
        {"records cut short", good.substr(0, good.size() - 10), DbfErrc::Corrupt,
         "truncated records (2 of 3)"},
        {"no records for the count", good.substr(0, header), DbfErrc::Corrupt,
         "truncated records (0 of 3)"},
        {"a huge record count", patched(4, "\xff\xff\xff\x7f"), DbfErrc::Corrupt,
         "truncated records"},
        {"a header length below one field", patched(8, std::string("\x30\x00", 2)),
         DbfErrc::Corrupt, "header length"},
        {"a record length of 0", patched(10, std::string("\x00\x00", 2)), DbfErrc::Corrupt,
         "record length"},
        {"fields wider than the records", patched(10, std::string("\x05\x00", 2)), DbfErrc::Corrupt,
         "wider"},
        {"a field type that is no letter", patched(32 + 11, "\x01"), DbfErrc::Corrupt,
         "damaged type"},
        {"a memo field", patched(32 + 11, "M"), DbfErrc::NotATable, "has type M"},
        {"a date of width 5", patched(96 + 16, "\x05"), DbfErrc::Corrupt, "impossible width"},
        {"a field without a name", patched(32, std::string(11, '\0')), DbfErrc::Corrupt,
         "has no name"},
        {"a name of control bytes", patched(32, "\x01\x02"), DbfErrc::Corrupt, "damaged name"},
        {"no terminator and no room", patched(8, std::string("\x30\x00", 2)), DbfErrc::Corrupt,
         "header length"},
        {"a descriptor cut by the header length", patched(8, std::string("\x50\x00", 2)),
         DbfErrc::Corrupt, "truncated field descriptor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("bad.dbf");
        writeFile(path, c.bytes);
        // Both modes must refuse the file in the same way; a writable opening may not repair or
        // touch it.
        for (const OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
            const auto t = Table::open(path, mode);
            ASSERT_FALSE(t.ok());
            EXPECT_EQ(t.error().code, c.code);
            EXPECT_EQ(t.error().operation, "dbUseArea");
            EXPECT_THAT(t.error().description, HasSubstr(c.detail));
        }
        EXPECT_EQ(readFile(path), c.bytes);  // opening never writes
    }
    // A missing file is an error of opening, with a code apart from those for bad contents.
    const auto missing = Table::open(dir.file("missing.dbf"), OpenMode::ReadOnly);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, DbfErrc::Open);
    EXPECT_THAT(missing.error().description, HasSubstr("missing.dbf"));
}

// Opening a pipe for reading normally blocks until a writer appears, and none does here, so a
// plain blocking open would hang this test instead of failing it.
TEST(Table, ANamedPipeIsNoTableAndNothingWaitsForIt) {
    TempFolder dir;
    const std::string path = dir.file("pipe.dbf");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    for (const OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
        const auto t = Table::open(path, mode);
        ASSERT_FALSE(t.ok());
        EXPECT_EQ(t.error().code, DbfErrc::NotATable);
    }
    // Creating must not replace whatever already stands at the path: a pipe there is refused with
    // a Create error.
    const Status created = Table::create(path, kPeople);
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error().code, DbfErrc::Create);
    EXPECT_THAT(created.error().description, HasSubstr("is no file"));
}

TEST(Table, ADamagedValueIsAnErrorOfThatFieldOnly) {
    TempFolder dir;
    const std::string path = numberedTable(dir, 2, {});
    std::string b = readFile(path);
    const std::size_t header = 32 + 4 * 32 + 1;
    // 161 + 1 + 10 = 172 is where QTY of the first record begins, past its deletion mark and NAME.
    // The replacement has the same 8 characters, so nothing behind it shifts and opening finds no
    // fault with the file.
    b.replace(header + 1 + 10, 8, "  12x.00");
    writeFile(path, b);
    auto t = openOk(path);
    const auto qty = t->get("QTY");
    ASSERT_FALSE(qty.ok());
    EXPECT_EQ(qty.error().code, DbfErrc::Corrupt);
    EXPECT_THAT(qty.error().description, HasSubstr("field QTY"));
    // Damage stays with the value: the other fields of the same record, and QTY of the next one,
    // still read.
    EXPECT_TRUE(t->get("NAME").ok());
    ASSERT_TRUE(t->skip(1, false).ok());
    EXPECT_EQ(getOk(*t, "QTY"), FieldValue{2.0});
}

TEST(Table, RecordsCutAfterOpeningAreAReadErrorNotACrash) {
    TempFolder dir;
    const std::string path = numberedTable(dir, 3, {});
    auto t = openOk(path, OpenMode::ReadOnly);
    // 161 + 28 = 189 bytes keep the header and record 1. The cut comes after the opening, so the
    // length check made there has already passed.
    fs::resize_file(path, 32 + 4 * 32 + 1 + 28);  // one record is left
    // The move succeeds because it goes by the record count known from the opening; the shortage
    // shows when the field is read, and the error names the record.
    ASSERT_TRUE(t->goTo(3).ok());
    const auto v = t->get("QTY");
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error().code, DbfErrc::Corrupt);
    EXPECT_THAT(v.error().description, HasSubstr("record 3"));
}

TEST(Table, ManyRecordsReadThroughTheWindowBothWays) {
    TempFolder dir;
    // 5000 records of 28 bytes are 140000 bytes of data, enough to make reading in portions matter
    // in both directions.
    const std::string path = numberedTable(dir, 5000, {});
    auto t = openOk(path, OpenMode::ReadOnly);
    double forward = 0;
    ASSERT_TRUE(t->goTop(false).ok());
    // The skip from the last record sets eof, so the blank value at the end is not added.
    while (!t->eof()) {
        forward += std::get<double>(getOk(*t, "QTY"));
        ASSERT_TRUE(t->skip(1, false).ok());
    }
    double backward = 0;
    ASSERT_TRUE(t->goBottom(false).ok());
    // The loop has to test bof and not the record number: the step back from record 1 stays on
    // record 1, and bof is what keeps it from being counted twice.
    while (!t->bof()) {
        backward += std::get<double>(getOk(*t, "QTY"));
        ASSERT_TRUE(t->skip(-1, false).ok());
    }
    // The sum 1 + 2 + ... + 5000 is 12502500. Whole numbers of this size are exact in a double, so
    // comparing for equality is sound.
    EXPECT_EQ(forward, 5000.0 * 5001 / 2);
    EXPECT_EQ(backward, forward);
}

TEST(TablePath, ExtensionAndDefaultFolder) {
    struct Case {
        const char* name;
        const char* folder;
        const char* path;
        const char* alias;
    };
    // The extension is looked for in the last part of the path, so the dot in "v1.2/x" does not
    // count, and a leading dot starts a name instead of an extension. The folder applies to
    // relative names, and its closing slash is not doubled. The alias is the file name without
    // folder and extension, in upper case.
    const Case cases[] = {
        {"people", "", "people.dbf", "PEOPLE"},
        {"people.tab", "", "people.tab", "PEOPLE"},
        {"data/Items", "", "data/Items.dbf", "ITEMS"},
        {"items", "/var/db", "/var/db/items.dbf", "ITEMS"},
        {"items", "/var/db/", "/var/db/items.dbf", "ITEMS"},
        {"/abs/items", "/var/db", "/abs/items.dbf", "ITEMS"},
        {"v1.2/x", "", "v1.2/x.dbf", "X"},
        {".hidden", "", ".hidden.dbf", ".HIDDEN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tablePath(c.name, c.folder), c.path);
        EXPECT_EQ(defaultAlias(tablePath(c.name, c.folder)), c.alias);
    }
}

// ---- Work areas -------------------------------------------------------------------------

class WorkAreasTest : public ::testing::Test {
protected:
    // The tables are created but not left open, so each test starts with all areas free.
    void SetUp() override {
        for (const char* name : {"alpha", "beta", "gamma", "delta"})
            ASSERT_TRUE(areas.create(name, kPeople, dir.path().string()).ok());
    }
    // Returns the area's number, or 0 after a failure; 0 is no area, so a test that compares the
    // number fails clearly.
    std::uint32_t useNew(const char* name, const char* alias = "") {
        UseOptions o;
        o.newArea = true;
        o.alias = alias;
        auto r = areas.use(name, o, dir.path().string());
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().description);
        return r.ok() ? r.value() : 0;
    }

    // Members are destroyed in reverse order, so declaring the folder first lets the areas close
    // their tables before it is deleted.
    TempFolder dir;
    WorkAreas areas;
};

TEST_F(WorkAreasTest, NewTakesTheLowestFreeAreaAndMakesItCurrent) {
    EXPECT_EQ(useNew("alpha"), 1u);
    EXPECT_EQ(useNew("beta"), 2u);
    EXPECT_EQ(useNew("gamma"), 3u);
    ASSERT_TRUE(areas.select(2).ok());
    ASSERT_TRUE(areas.closeCurrent().ok());
    EXPECT_EQ(areas.alias(2), "");
    // Selecting area 3 first separates the rule from its look-alikes: the next table goes to the
    // gap at 2, not to the current area or the one behind it.
    ASSERT_TRUE(areas.select(3).ok());
    EXPECT_EQ(useNew("delta", "d"), 2u);
    EXPECT_EQ(areas.current(), 2u);
    EXPECT_EQ(areas.aliases(), (std::vector<std::string>{"ALPHA", "D", "GAMMA"}));
    EXPECT_EQ(areas.openAreas(), (std::vector<std::uint32_t>{1, 2, 3}));
    // select(0) is the lowest free area too.
    ASSERT_TRUE(areas.select(0).ok());
    // Areas 1 to 3 are in use, so 0 leads to 4, which becomes current without a table in it.
    EXPECT_EQ(areas.current(), 4u);
}

TEST_F(WorkAreasTest, AliasesIgnoreCaseAndDigitsSelectByNumber) {
    useNew("alpha");
    useNew("beta", "Second");
    EXPECT_EQ(areas.areaOf("alpha"), 1u);
    EXPECT_EQ(areas.areaOf("SECOND"), 2u);
    EXPECT_EQ(areas.areaOf("second"), 2u);
    // An alias given on opening replaces the one made from the file name, so "beta" finds nothing
    // and the answer is 0.
    EXPECT_EQ(areas.areaOf("beta"), 0u);
    EXPECT_EQ(areas.alias(2), "SECOND");
    ASSERT_TRUE(areas.select("Alpha").ok());
    EXPECT_EQ(areas.current(), 1u);
    ASSERT_TRUE(areas.select("2").ok());
    EXPECT_EQ(areas.current(), 2u);
    // Text made of digits is read as a number after blanks and leading zeros are dropped, so this
    // is area 1.
    ASSERT_TRUE(areas.select(" 00000001").ok());
    EXPECT_EQ(areas.current(), 1u);
    ASSERT_TRUE(areas.select("7").ok());  // an unused area may be current
    EXPECT_EQ(areas.current(), 7u);
    EXPECT_EQ(areas.currentTable(), nullptr);
    // currentTable answers an unused area with a null pointer, while requireCurrent turns the same
    // state into an error that a program can receive.
    const auto none = areas.requireCurrent("FieldGet");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().code, DbfErrc::NotInUse);
    ASSERT_TRUE(areas.requireAlias("second", "FieldGet").ok());
    EXPECT_EQ(areas.requireAlias("third", "FieldGet").error().code, DbfErrc::NoAlias);
}

TEST_F(WorkAreasTest, BadAreasAndAliasesAreErrors) {
    useNew("alpha");
    struct Case {
        const char* what;
        std::function<std::optional<DbfError>()> act;
        DbfErrc code;
    };
    // The calls return different result types, one with an area number and one without a value;
    // the generic lambda reduces them to an optional error, so that a single list can hold both.
    const auto failure = [](auto r) {
        return r.ok() ? std::nullopt : std::optional<DbfError>(r.error());
    };
    const std::vector<Case> cases = {
        {"an alias in use",
         [&] {
             UseOptions o;
             o.newArea = true;
             // The open table got its alias from its file name, and an explicit alias collides
             // with it just the same.
             o.alias = "ALPHA";
             return failure(areas.use("beta", o, dir.path().string()));
         },
         DbfErrc::AliasInUse},
        {"a default alias in use",
         [&] {
             UseOptions o;
             o.newArea = true;
             return failure(areas.use("alpha", o, dir.path().string()));
         },
         DbfErrc::AliasInUse},
        {"an alias of digits",
         [&] {
             UseOptions o;
             o.newArea = true;
             // Digits would be taken for an area number when selecting, so such an alias could not
             // be reached by name.
             o.alias = "12";
             return failure(areas.use("beta", o, dir.path().string()));
         },
         DbfErrc::NoAlias},
        {"area 65536", [&] { return failure(areas.select(65536)); }, DbfErrc::AreaRange},
        {"area -1", [&] { return failure(areas.select(-1)); }, DbfErrc::AreaRange},
        {"digits beyond any area", [&] { return failure(areas.select("99999999999999999999")); },
         DbfErrc::AreaRange},
        {"an unknown alias", [&] { return failure(areas.select("nobody")); }, DbfErrc::NoAlias},
        {"a missing table",
         [&] {
             UseOptions o;
             o.newArea = true;
             return failure(areas.use("missing", o, dir.path().string()));
         },
         DbfErrc::Open},
        {"a table open in another area, read-write",
         [&] {
             UseOptions o;
             o.newArea = true;
             // The different alias rules out an alias conflict, so the refusal must come from the
             // file itself being open for writing in area 1.
             o.alias = "again";
             return failure(areas.use("alpha", o, dir.path().string()));
         },
         DbfErrc::Open},
        {"creating over an open table",
         [&] { return failure(areas.create("alpha.dbf", kPeople, dir.path().string())); },
         DbfErrc::Create},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<DbfError> e = c.act();
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->subSystem, "DBF");
        EXPECT_EQ(areas.current(), 1u);  // nothing moved
    }
    // After the failed calls the first table must still be there under its alias, with no
    // half-opened area left beside it.
    EXPECT_EQ(areas.aliases(), std::vector<std::string>{"ALPHA"});
    EXPECT_EQ(areas.areaOf("alpha"), 1u);
}

TEST_F(WorkAreasTest, ATableOpensTwiceWhenBothAreasOnlyRead) {
    UseOptions o;
    o.newArea = true;
    // Sharing a file needs readOnly on both sides; the options object is reused, so the second
    // opening carries the flag as well.
    o.readOnly = true;
    ASSERT_TRUE(areas.use("alpha", o, dir.path().string()).ok());
    // The default alias would be ALPHA again and is taken. The second opening also uses a full
    // path with no folder, and still may share the file.
    o.alias = "other";
    ASSERT_TRUE(areas.use(dir.file("alpha.dbf"), o, "").ok());
    EXPECT_EQ(areas.aliases(), (std::vector<std::string>{"ALPHA", "OTHER"}));
}

TEST_F(WorkAreasTest, UseWithoutNewReplacesTheCurrentAreasTable) {
    useNew("alpha");
    ASSERT_TRUE(areas.use("beta", {}, dir.path().string()).ok());
    EXPECT_EQ(areas.current(), 1u);
    EXPECT_EQ(areas.aliases(), std::vector<std::string>{"BETA"});
    // The same alias again in its own area is no conflict.
    ASSERT_TRUE(areas.use("beta", {}, dir.path().string()).ok());
    // The file is also open for writing in this very area, which does not count against it either,
    // since the old table gives way to the new one.
    EXPECT_EQ(areas.alias(1), "BETA");
    // A USE that fails leaves the area's table open.
    const auto missing = areas.use("missing", {}, dir.path().string());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, DbfErrc::Open);
    EXPECT_EQ(areas.alias(1), "BETA");
    ASSERT_NE(areas.currentTable(), nullptr);
    // A successful append shows that the table is still usable for writing and not merely listed.
    EXPECT_TRUE(areas.currentTable()->append().ok());
}

TEST_F(WorkAreasTest, DefaultFolderReadOnlyAndDeletedOnOpening) {
    {
        // Opened directly and closed by the end of the scope, so that the work area below finds
        // three records with the first one marked as deleted.
        auto t = Table::open(dir.file("gamma.dbf"), OpenMode::ReadWrite);
        ASSERT_TRUE(t.ok());
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.value()->append().ok());
        ASSERT_TRUE(t.value()->goTo(1).ok());
        ASSERT_TRUE(t.value()->setDeleted(true).ok());
    }
    UseOptions o;
    o.readOnly = true;
    o.skipDeleted = true;
    ASSERT_TRUE(areas.use("gamma", o, dir.path().string()).ok());
    Table* t = areas.currentTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->path(), dir.file("gamma.dbf"));
    // Record 1 is marked, so with skipDeleted the opening settles on 2, the first visible record.
    EXPECT_EQ(t->recNo(), 2u);
    EXPECT_EQ(t->append().error().code, DbfErrc::ReadOnly);
}

TEST_F(WorkAreasTest, CloseAllEmptiesEveryAreaAndSelectsTheFirst) {
    useNew("alpha");
    useNew("beta");
    ASSERT_TRUE(areas.closeAll().ok());
    EXPECT_TRUE(areas.aliases().empty());
    // After closing, the selection returns to area 1 even though area 2 was current.
    EXPECT_EQ(areas.current(), 1u);
    EXPECT_EQ(useNew("gamma"), 1u);
}

}  // namespace
}  // namespace tvx::tables

// ---- The work-area built-ins in a running program ----------------------------------------

namespace tvx {
namespace {

// Runs a program with the table and environment built-ins registered, in a scratch folder.
struct ProgramRun {
    // Keeps -1 when the source does not compile, which sets that case apart from an exit code of
    // the program.
    int exitCode = -1;
    std::string out;
    std::string log;  // ORLERROR.LOG
};

ProgramRun runWithTables(const std::string& source) {
    test::ScratchDir dir;
    ProgramRun r;
    Runtime rt;
    // The program's output goes straight into the result, so r has to exist before the runtime
    // writes to it.
    rt.capture = &r.out;
    NativeTable natives(rt);
    addTableBuiltins(natives);
    addEnvironmentBuiltins(natives);
    const auto errors = loadTexts(rt, {{"test.tvx", source}});
    if (!errors.empty()) {
        // Putting the message where the output is expected makes the failed comparison print the
        // reason.
        r.out = "compile error: " + errors.front().message;
        return r;
    }
    r.exitCode = runProgram(rt, {});
    // The log is copied while the scratch folder still exists; dir goes away when this function
    // returns.
    r.log = dir.read("ORLERROR.LOG");
    return r;
}

TEST(TableBuiltins, AProgramCreatesWalksAndUpdatesATable) {
    // Set(11, .T.) hides the deleted record 2, so a skip from 1 reaches the end at 3 while LastRec
    // still says 2. Back from there passes 2 to record 1 without Bof, and one more step stays on 1
    // with Bof. Opening "items" twice fails while the first opening may write; after the first is
    // replaced by a read-only one, the second is accepted.
    const ProgramRun r = runWithTables(R"(PROCEDURE Main
   LOCAL e
   dbCreate("items", {{"NAME", "C", 8, 0}, {"QTY", "N", 6, 2}, {"DAY", "D", 8, 0}, {"OK", "L", 1, 0}})
   dbUseArea(.T., NIL, "items")
   ? Select(), Alias(), RecCount(), Eof(), Bof(), FCount(), FieldName(2)
   dbAppend()
   FieldPut(1, "pen")
   FieldPut(FieldPos("qty"), 2.5)
   FieldPut(3, SToD("20240229"))
   FieldPut(4, .T.)
   dbAppend()
   FieldPut("NAME", "ink")
   dbDelete()
   dbGoTop()
   ? RecNo(), "[" + FieldGet(1) + "]", FieldGet(2), DToS(FieldGet(3)), FieldGet(4), Deleted()
   dbSkip()
   ? RecNo(), Deleted(), DToS(FieldGet("day")), FieldGet(2)
   Set(11, .T.)
   dbGoTop()
   dbSkip()
   ? RecNo(), Eof(), LastRec()
   dbSkip(-1)
   ? RecNo(), Bof()
   dbSkip(-1)
   ? RecNo(), Bof()
   BEGIN SEQUENCE
      FieldPut(2, "x")
   RECOVER USING e
      ? e:subSystem, e:genCode, e:operation, e:description
   END SEQUENCE
   BEGIN SEQUENCE
      dbUseArea(.T., NIL, "items", "again")
   RECOVER USING e
      ? e:subSystem, e:genCode, e:operation
   END SEQUENCE
   dbUseArea(.F., NIL, "items.dbf", NIL, NIL, .T.)
   dbUseArea(.T., NIL, "items", "second", NIL, .T.)
   ? e:genCode, Select(), Select("ITEMS"), Select("nope"), WorkSpaceList()
   dbSelectArea("1")
   ? Alias()
   dbCloseArea()
   ? "[" + Alias(1) + "]", RecNo(), Eof(), WorkSpaceList()
   dbSelectArea("second")
   BEGIN SEQUENCE
      dbAppend()
   RECOVER USING e
      ? e:genCode, e:operation, e:description
   END SEQUENCE
   dbCloseAll()
   BEGIN SEQUENCE
      dbSkip()
   RECOVER USING e
      ? e:genCode, e:operation, e:description
   END SEQUENCE
RETURN
)");
    // Exit code 0 means that each error raised on the way was recovered. Output and log are
    // printed because an unexpected error would show up there.
    EXPECT_EQ(r.exitCode, 0) << r.out << r.log;
    // Operations appear in upper case here although the library names them FieldPut and the like.
    // The empty date prints as eight blanks, which makes the wide gap in the third line. In an
    // area without a table, the alias is empty, RecNo is 0 and Eof is true.
    EXPECT_EQ(r.out,
              "1 ITEMS 0 .T. .T. 4 QTY\n"
              "1 [pen     ] 2.5 20240229 .T. .F.\n"
              "2 .T.          0\n"
              "3 .T. 2\n"
              "1 .F.\n"
              "1 .T.\n"
              "DBF 28 FIELDPUT data type error: field QTY of type N given a C value\n"
              "DBF 21 DBUSEAREA\n"
              "21 2 1 0 {\"ITEMS\", \"SECOND\"}\n"
              "ITEMS\n"
              "[] 0 .T. {\"SECOND\"}\n"
              "26 DBAPPEND table is read-only: items.dbf\n"
              "31 DBSKIP work area not in use: area 1\n");
}

TEST(TableBuiltins, BadArgumentsAreDbfErrorsAProgramCanRecoverFrom) {
    // The calls are code blocks, so nothing fails while the array is built and one loop can
    // recover from each in turn. The last block is added after MemoWrit has made the text file it
    // opens.
    const ProgramRun r = runWithTables(R"(PROCEDURE Main
   LOCAL e, aCalls := { ;
      {|| dbCreate("t", {{"N", "X", 1, 0}})}, ;
      {|| dbCreate("t", {"NAME"})}, ;
      {|| dbUseArea(.T., NIL, "missing")}, ;
      {|| dbSelectArea(70000)}, ;
      {|| dbSelectArea("nobody")}, ;
      {|| FieldGet(1)} }
   LOCAL b
   MemoWrit("text.dbf", "no table at all")
   AAdd(aCalls, {|| dbUseArea(.T., NIL, "text")})
   FOR EACH b IN aCalls
      BEGIN SEQUENCE
         Eval(b)
         ? "no error"
      RECOVER USING e
         ? e:subSystem, e:genCode, e:description
      END SEQUENCE
   NEXT
RETURN
)");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.log;
    // The last two errors also show what stayed unchanged: after the refused selections area 1 is
    // still current. The two field list errors differ in how they name the field, by its name when
    // there is one and by its position when the entry is no array.
    EXPECT_EQ(r.out,
              "DBF 35 invalid field definition: field \"N\": the type is C, N, D or L\n"
              "DBF 35 invalid field definition: field 1: {name, type, len, dec} expected\n"
              "DBF 21 open error: missing.dbf: No such file or directory\n"
              "DBF 34 work area out of range: 70000 (areas are 1 to 65535)\n"
              "DBF 32 alias does not exist: NOBODY\n"
              "DBF 31 work area not in use: area 1\n"
              "DBF 22 not a table: text.dbf\n");
}

// Set, SetLocale and Memory share this runner: Set() writes the table the runtime's own
// Str() and DELETED moves read.
TEST(EnvironmentBuiltins, SetSetLocaleAndMemoryInAProgram) {
    // Set and SetLocale return the value held before the call, so Set(3), Set(3, 4), Set(3) prints
    // 2 2 4, and Str(1 / 3) right after it already shows four decimals. A setting can be addressed
    // by number, by name or by its number as text, and "ON" stands for true.
    const ProgramRun r = runWithTables(R"(PROCEDURE Main
   LOCAL e
   ? Set(3), Set(3, 4), Set(3), Str(1 / 3)
   ? Set("deleted"), Set(11, "ON"), Set("11"), Set(2, {1}), Set(2)
   ? Set(4, NIL), SetLocale(3), SetLocale("NLS_SMONTHNAME1"), SetLocale(3, ","), SetLocale(3)
   ? Memory(5) > 0, Memory(4) >= Memory(3), Memory(1)
   BEGIN SEQUENCE
      Set(3, "x")
   RECOVER USING e
      ? e:subSystem, e:genCode, e:operation, e:description, Set(3)
   END SEQUENCE
   BEGIN SEQUENCE
      Set(51)
   RECOVER USING e
      ? e:genCode, e:operation, e:description
   END SEQUENCE
   BEGIN SEQUENCE
      SetLocale(0, 1)
   RECOVER USING e
      ? e:genCode, e:operation
   END SEQUENCE
RETURN
)");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.log;
    // The 4 at the end of the argument error line is Set(3) read inside the handler: the refused
    // text left the setting alone.
    EXPECT_EQ(r.out,
              "2 2 4     0.3333\n"
              ".F. .F. .T. NIL {1}\n"
              "yyyy-mm-dd . January . ,\n"
              ".T. .T. 0\n"
              "BASE 1 SET argument error 4\n"
              "2 SET bound error\n"
              "2 SETLOCALE\n");
}

// With no BEGIN SEQUENCE around it, the error ends the program with exit code 1, and the log names
// it as subsystem and code joined by a slash.
TEST(TableBuiltins, AnUnhandledTableErrorEndsTheProgramWithItsLog) {
    const ProgramRun r = runWithTables("PROCEDURE Main\n   dbGoTop()\nRETURN\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_THAT(r.log, ::testing::HasSubstr("DBF/31"));
    EXPECT_THAT(r.log, ::testing::HasSubstr("work area not in use"));
}

}  // namespace
}  // namespace tvx
