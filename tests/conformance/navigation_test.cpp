// Navigation over both kernels: the program's files, modules and procedures, first lines,
// the procedure at a line, the current position and frame, source search.
#include "conformance_fixture.h"
#include "customers_play.h"

namespace orl::test {
namespace {

TEST_P(Conformance, TheProgramNamesItsFilesModulesAndProcedures) {
    const std::string file = source("customers");
    script([&](ScriptedKernel& k) { customers::program(k, file); },
           {[&](ScriptedKernel& k) { customers::inShowCustomer(k, file, 50, 42); }});
    const auto session = loaded("customers");
    EXPECT_EQ(row(session->getFiles()), row({file}));
    EXPECT_EQ(row(session->getModules()), row({"CUSTOMERS"}));
    EXPECT_EQ(row(session->getFilesOfModule("CUSTOMERS")), row({file}));
    EXPECT_EQ(session->getModuleOfFile(file), Value("CUSTOMERS"));
    // These are the display spellings; getProceduresOfModule below gives the same seven in the
    // same order but with the internal names, so (I)PERSON:INIT there is @PERSON@I@INIT.
    const Value readable =
        Value::array({"(I)PERSON:INIT", "(I)PERSON:DESCRIBE", "(I)CUSTOMER:DEBUGPRINT",
                      "(C)CUSTOMER:MADE", "MAIN", "SHOWCUSTOMER", "TWICE"});
    EXPECT_EQ(row(session->getProceduresOfFile(file)), row(readable));
    EXPECT_EQ(row(session->getProcedures()), row(readable));
    EXPECT_EQ(row(session->getProceduresOfModule("CUSTOMERS")),
              row({"@PERSON@I@INIT", "@PERSON@I@DESCRIBE", "@CUSTOMER@I@DEBUGPRINT",
                   "@CUSTOMER@C@MADE", "MAIN", "SHOWCUSTOMER", "TWICE"}));
    // The line expected is one before the first line execution stops at: 47 for SHOWCUSTOMER,
    // whose first stop is 48, and 12 for init, whose first stop is 13.
    const struct {
        const char* procedure;
        int line;
    } firstLines[] = {{"MAIN", 33}, {"SHOWCUSTOMER", 47}, {"TWICE", 54}, {"(I)PERSON:INIT", 12}};
    for (const auto& first : firstLines) {
        SCOPED_TRACE(first.procedure);
        EXPECT_EQ(session->getFirstLineOfProcedure(file, first.procedure), Value(first.line));
    }
    EXPECT_EQ(session->getCurrentLine(), Value(0)) << "no position before the first run";
    EXPECT_EQ(session->getCurrentFrame(), Value());
    ASSERT_EQ(session->setBreakpoint(file, 50), Value(true));
    ASSERT_EQ(session->go(), Value(true));
    EXPECT_EQ(session->getCurrentFile(), Value(file));
    EXPECT_EQ(session->getCurrentLine(), Value(50));
    // The middle number is the frame's level, 0 for the procedure that stopped; after setProcedure
    // below it is 1 for MAIN, the caller.
    EXPECT_EQ(row(session->getCurrentFrame()), row({1, 0, "SHOWCUSTOMER"}));
    EXPECT_EQ(session->getProcedureAtLine(file, 50), Value("SHOWCUSTOMER"));
    // A line inside a method gives the internal name, not the display form; a line outside any
    // procedure gives the number 0, not an empty text.
    EXPECT_EQ(session->getProcedureAtLine(file, 13), Value("@PERSON@I@INIT"));
    EXPECT_EQ(session->getProcedureAtLine(file, 2), Value(0));
    EXPECT_EQ(session->getFirstLineOfProcedure(file, "NOSUCH"), Value(0));
    EXPECT_EQ(session->searchForSourceFile("customers.tvx"), Value(file));
    EXPECT_EQ(session->searchForSourceFile("nowhere.tvx"), Value(""));
    EXPECT_EQ(row(session->getActiveProcesses()), row(Value::array())) << "no windows here";
    // The caller's frame becomes the context of reads and evaluations.
    EXPECT_EQ(session->setProcedure("MAIN", 1, 0), Value(true));
    EXPECT_EQ(row(session->getCurrentFrame()), row({1, 1, "MAIN"}));
    // aPage is not visible in SHOWCUSTOMER, so getting its length shows that the evaluation really
    // moved to MAIN's frame.
    EXPECT_EQ(session->executeMacro("Len(aPage)")->getValue(), Value(25));
    EXPECT_EQ(session->setProcedure("NOSUCH", 1, 0), Value(false));
    EXPECT_EQ(session->unload(), Value(true));
}

TEST_P(Conformance, ASourceFileIsFoundInAFolderAddedToTheSearchList) {
    const std::string file = source("customers");
    // The cut drops the slash itself, so the expected path below puts it back.
    const std::string folder = file.substr(0, file.rfind('/'));
    script([&](ScriptedKernel& k) { customers::program(k, file); });
    const auto session = loaded("customers");
    // This miss has to come before addSourcePath: it shows that the later hit is due to the added
    // folder.
    EXPECT_EQ(session->searchForSourceFile("ending.tvx"), Value("")) << "no file of the program";
    EXPECT_EQ(session->addSourcePath(folder), Value(true));
    EXPECT_EQ(session->searchForSourceFile("ending.tvx"), Value(folder + "/ending.tvx"));
    EXPECT_EQ(session->searchForSourceFile("customers.tvx"), Value(file)) << "the program's own";
    EXPECT_EQ(session->unload(), Value(true));
}

}  // namespace
}  // namespace orl::test
