// Work-area statements compile to the table built-ins, and field variables (alias->name and
// bare names that are no variable) read and write the current record.
#include <gtest/gtest.h>

#include "runtime_support.h"

namespace tvx {
namespace {

// Runs small programs and compares their output, exit code and error log. In the first, bare QTY
// finds the field while the local nQty stays 100, and the second record's QTY goes from 7 to 8
// through the alias. The last statement fails on purpose, so the program ends with exit code 1 and
// the log names NOSUCH. The second program recovers from its error and ends normally.
TEST(FieldVariables, StatementsAndFieldsReachTheTable) {
    test::ScratchDir dir;
    const test::RunResult r = test::runSource(R"tvx(
PROCEDURE Main
   LOCAL nQty := 100
   dbCreate("cust", {{"NAME", "C", 6, 0}, {"QTY", "N", 5, 0}})
   USE cust NEW
   APPEND BLANK
   REPLACE NAME WITH "pen", QTY WITH 3
   APPEND BLANK
   cust->NAME := "ink"
   QTY := 7
   cust->QTY += 1
   dbGoTop()
   DO WHILE !Eof()
      ?? RecNo(), "[" + NAME + "]", cust->QTY, nQty, ""
      dbSkip()
   ENDDO
   ?
   dbGoTop()
   DELETE
   ? Deleted()
   RECALL
   ? Deleted(), Alias()
   USE
   ? Alias() == ""
   USE cust ALIAS c2 NEW READONLY
   ? c2->NAME, Alias()
   CLOSE ALL
   ? nosuch
RETURN
)tvx");
    ASSERT_TRUE(r.errors.empty());
    EXPECT_EQ(r.out,
              "1 [pen   ] 3 100 2 [ink   ] 8 100 \n"
              ".T.\n"
              ".F. CUST\n"
              ".T.\n"
              "pen    C2\n");
    EXPECT_EQ(r.exitCode, 1) << "a bare name that is no variable and no field";
    // The log is read through dir, which must therefore outlive the run.
    EXPECT_NE(dir.read("ORLERROR.LOG").find("variable does not exist: NOSUCH"), std::string::npos);
}

TEST(FieldVariables, AMissingAliasIsADbfError) {
    test::ScratchDir dir;
    const test::RunResult r = test::runSource(
        "PROCEDURE Main\n"
        "   LOCAL e\n"
        "   BEGIN SEQUENCE\n"
        "      ? nobody->name\n"
        "   RECOVER USING e\n"
        "      ? e:subSystem, e:genCode\n"
        "   END SEQUENCE\n"
        "RETURN\n");
    // RECOVER received the error object, so its fields are printed.
    EXPECT_EQ(r.out, "DBF 32\n");
    EXPECT_EQ(r.exitCode, 0);
}

}  // namespace
}  // namespace tvx
