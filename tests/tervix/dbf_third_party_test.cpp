// A table the runtime writes is read by a third-party reader: Python's dbfread (Debian's
// python3-dbfread) reads a table holding every field type, live, blank and deleted records,
// and every field it reads must be the value written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tervix/tables/table.h"
#include "tests/support/missing_dependency.h"

namespace tvx::tables {
namespace {

namespace fs = std::filesystem;

// Prints the header, the fields and every record, live ones first, one field per tab:
// texts as dbfread gives them, numbers with six decimals, dates as yyyy-mm-dd ("" when
// empty), logicals T or F.
constexpr const char* kReader = R"PY(
import sys
from dbfread import DBF

table = DBF(sys.argv[1], load=True, encoding="ascii")
print("version", table.header.dbversion)
print("date", table.date.isoformat())
print("count", table.header.numrecords)
print("fields", ",".join("%s:%s:%d:%d" % (f.name, f.type, f.length, f.decimal_count)
                         for f in table.fields))

def show(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "T" if value else "F"
    if isinstance(value, (int, float)):
        return "%.6f" % value
    if hasattr(value, "isoformat"):
        return value.isoformat()
    return str(value)

for kind, records in (("live", table.records), ("deleted", table.deleted)):
    for record in records:
        print(kind + "\t" + "\t".join(show(v) for v in record.values()))
)PY";

// Tries each interpreter by importing the module, the one found through PATH first. Exit code 0
// needs both the interpreter and dbfread, so a Python without the module is passed over just like
// a missing one.
std::optional<std::string> pythonWithDbfread() {
    for (const char* candidate : {"python3", "/usr/bin/python3"}) {
        const std::string probe = std::string(candidate) + " -c 'import dbfread' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) return std::string(candidate);
    }
    return std::nullopt;
}

// Runs a command and answers its standard output, or nullopt when it fails.
std::optional<std::string> outputOf(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string out;
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    // The loop above has read the pipe to its end, so pclose only has to wait for the command. A
    // failed wait, a death by signal and a nonzero exit all count as failure, and the text read so
    // far is dropped.
    const int status = ::pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

// One record as the test writes it. The same list drives the writing and the expected text, so the
// two cannot drift apart.
struct Row {
    std::string name;
    double amount;
    double count;
    Day born;
    bool active;
    std::string note;
    bool deleted;
};

// Uses the same six decimals as the script's show(), so -0.75 becomes "-0.750000" on both sides.
std::string numberShown(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

// An empty day gives "", as show() does for None; otherwise the form is that of Python's
// isoformat(), such as "2024-02-29".
std::string dateShown(Day d) {
    if (d.empty()) return "";
    const CivilDate c = civilDate(d.julian);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year, c.month, c.day);
    return buf;
}

// Strips blanks at the end only: the two in front of "  leading blanks kept" must survive the
// round trip.
std::string rightTrimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(DbfThirdParty, DbfreadReadsEveryFieldAsWritten) {
    const auto python = pythonWithDbfread();
    if (!python)
        SKIP_FOR_MISSING_DEPENDENCY(
            "no python3 with the dbfread module (Debian package python3-dbfread): "
            "the third-party check did not run");

    std::string folder = (fs::temp_directory_path() / "tervix-dbfread-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/every.dbf";
    const std::string script = folder + "/read.py";
    std::ofstream(script) << kReader;

    const std::vector<FieldSpec> fields = {{"NAME", 'C', 12, 0},  {"AMOUNT", 'N', 10, 2},
                                           {"COUNT", 'N', 5, 0},  {"BORN", 'D', 8, 0},
                                           {"ACTIVE", 'L', 1, 0}, {"NOTE", 'C', 30, 0}};
    const auto day = [](int y, int m, int d) { return Day{julianDay(y, m, d)}; };
    const std::vector<Row> rows = {
        {"Ann", 1234.5, 42, day(1999, 12, 31), true, "first row", false},
        {"", 0, 0, Day{}, false, "", false},  // appended and left blank
        {"Bo Ek", -0.75, -7, day(2024, 2, 29), false, "  leading blanks kept", false},
        {"Gone", 1, 1, day(2000, 1, 1), true, "a deleted record", true},
        {"Zed", 99999.99, 99999, day(1900, 1, 1), true, "a note far too long for its thirty bytes",
         false},
    };
    ASSERT_TRUE(Table::create(path, fields).ok());
    {
        auto opened = Table::open(path, OpenMode::ReadWrite);
        ASSERT_TRUE(opened.ok());
        Table& t = *opened.value();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            ASSERT_TRUE(t.append().ok());
            if (i == 1) continue;
            ASSERT_TRUE(t.put("NAME", r.name).ok());
            ASSERT_TRUE(t.put("AMOUNT", r.amount).ok());
            ASSERT_TRUE(t.put("COUNT", r.count).ok());
            ASSERT_TRUE(t.put("BORN", r.born).ok());
            ASSERT_TRUE(t.put("ACTIVE", r.active).ok());
            ASSERT_TRUE(t.put("NOTE", r.note).ok());
            if (r.deleted) {
                ASSERT_TRUE(t.setDeleted(true).ok());
            }
        }
        ASSERT_TRUE(t.close().ok());
    }

    const auto out = outputOf(*python + " '" + script + "' '" + path + "' 2>&1");
    fs::remove_all(folder);
    ASSERT_TRUE(out.has_value()) << "dbfread could not read the table";

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char today[48];
    std::snprintf(today, sizeof today, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    std::ostringstream expected;
    expected
        << "version 3\n"
        << "date " << today << "\n"
        << "count " << rows.size() << "\n"
        << "fields NAME:C:12:0,AMOUNT:N:10:2,COUNT:N:5:0,BORN:D:8:0,ACTIVE:L:1:0,NOTE:C:30:0\n";
    for (const bool deleted : {false, true}) {
        for (const Row& r : rows) {
            if (r.deleted != deleted) continue;
            expected << (deleted ? "deleted" : "live") << '\t' << r.name << '\t'
                     << numberShown(r.amount) << '\t' << numberShown(r.count) << '\t'
                     << dateShown(r.born) << '\t' << (r.active ? "T" : "F") << '\t'
                     << rightTrimmed(r.note.substr(0, 30)) << '\n';
        }
    }
    EXPECT_EQ(*out, expected.str());
}

}  // namespace
}  // namespace tvx::tables
