// Executables: `tervix build` writes the runtime with the compiled program appended; the
// result runs from another folder with the sources gone, and -g carries debug information.
#include "tervix/image.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime_support.h"
#include "tervix/opcodes.h"
#include "tervix/runtime.h"

namespace tvx {
namespace {

const std::string kTervix = TERVIX_BINARY;

constexpr const char* kMain = R"tvx(STATIC sGreeting := "hello"

PROCEDURE Main(cWho)
   LOCAL o := Greeter():new(sGreeting)
   ? o:greet(cWho), Helper(2)
   IF cWho == "fail"
      ? 1 / 0
   ENDIF
   ErrorLevel(3)
RETURN

CLASS Greeter
   VAR cText
   METHOD init, greet
ENDCLASS

METHOD Greeter:init(c)
   ::cText := c
RETURN Self

METHOD Greeter:greet(cWho)
RETURN ::cText + ", " + cWho + " " + &("Upper(cWho)")
)tvx";

// The block captures the parameter n, so Helper(2) evaluates 21 * 2 and yields the 42 in the
// expected output.
constexpr const char* kHelper =
    "FUNCTION Helper(n)\n   LOCAL b := {|x| x * n}\nRETURN Eval(b, 21)\n";

TEST(Image, RunsFromAnotherFolderWithTheSourcesRemoved) {
    test::ScratchDir dir;
    dir.write("main.tvx", kMain);
    dir.write("helper.tvx", kHelper);
    std::string out;
    // File names are relative here, so the command has to run in the scratch folder.
    ASSERT_EQ(test::shell(kTervix + " build main.tvx helper.tvx", &out), 0) << out;
    ASSERT_TRUE(std::filesystem::exists(dir.path() + "/main.exe"))
        << "default name: first file + .exe";
    std::filesystem::create_directory(dir.path() + "/elsewhere");
    std::filesystem::rename(dir.path() + "/main.exe", dir.path() + "/elsewhere/app.exe");
    // With both sources gone, the run below can succeed only on what the executable itself
    // carries.
    std::filesystem::remove(dir.path() + "/main.tvx");
    std::filesystem::remove(dir.path() + "/helper.tvx");

    // The exit code 3 comes from ErrorLevel(3) at the end of Main. Main declares one parameter, so
    // "extra" must be tolerated without changing the output.
    EXPECT_EQ(test::shell("cd elsewhere && ./app.exe world extra", &out), 3);
    EXPECT_EQ(out, "hello, world WORLD 42\n");
    // The division by zero comes before ErrorLevel(3), so the run ends with 1 instead of 3.
    EXPECT_EQ(test::shell("cd elsewhere && ./app.exe fail", &out), 1);
    EXPECT_NE(out.find("zero divide"), std::string::npos) << out;
    // The log belongs in the folder the program was run from.
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/elsewhere/ORLERROR.LOG"));
}

TEST(Image, DebugInformationOnlyWithG) {
    test::ScratchDir dir;
    dir.write("main.tvx", kMain);
    dir.write("helper.tvx", kHelper);
    std::string out;
    ASSERT_EQ(test::shell(kTervix + " build -g -o dbg.exe main.tvx helper.tvx", &out), 0) << out;
    ASSERT_EQ(test::shell(kTervix + " build -o plain.exe main.tvx helper.tvx", &out), 0) << out;

    // Each image gets a runtime of its own, so the symbols and files of one cannot mix with those
    // of the other.
    Runtime debug, plain;
    std::string error;
    ASSERT_TRUE(loadImage(debug, dir.path() + "/dbg.exe", error)) << error;
    ASSERT_TRUE(loadImage(plain, dir.path() + "/plain.exe", error)) << error;
    EXPECT_TRUE(debug.debugImage);
    EXPECT_FALSE(plain.debugImage);
    ASSERT_EQ(debug.files.size(), 2u);
    // With -g the source name becomes absolute; without it the name stays as given on the command
    // line.
    EXPECT_EQ(debug.files[0].path, dir.path() + "/main.tvx") << "absolute source names";
    EXPECT_EQ(plain.files[0].path, "main.tvx");
    // Line tables, names of locals and statics, first lines of routines.
    Symbol* main = debug.find("MAIN");
    // Both pointers are checked before the lines below follow them. The lookup uses MAIN although
    // the source spells it Main.
    ASSERT_TRUE(main && main->routine);
    EXPECT_EQ(main->routine->firstLine, 3u);
    EXPECT_GE(main->routine->lines.pcOfLine(5), 0);
    ASSERT_FALSE(main->routine->localNames.empty());
    // Parameters come before LOCAL variables in the slot names, so cWho is 0 and o is 1.
    EXPECT_EQ(main->routine->localNames[0], "cWho");
    EXPECT_EQ(main->routine->localNames[1], "o");
    ASSERT_FALSE(main->routine->statics.empty());
    EXPECT_EQ(main->routine->statics[0].name, "sGreeting");
}

TEST(Image, DamagedImagesAreRefused) {
    Runtime rt;
    std::string error;
    // The explicit length 6 keeps the zero bytes; without it the string would end at the first
    // one.
    EXPECT_FALSE(deserializeProgram(rt, std::string("\x01\x00\x00\x00\x00\x05", 6), error));
    EXPECT_FALSE(error.empty());
    Runtime good;
    ASSERT_TRUE(loadTexts(good, {{"a.tvx", kMain}, {"b.tvx", kHelper}}).empty());
    const std::string bytes = serializeProgram(good, false);
    // Even an image short of just its last byte must be refused, not only one with large parts
    // missing.
    for (std::size_t cut : {bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
        Runtime rt2;
        EXPECT_FALSE(deserializeProgram(rt2, bytes.substr(0, cut), error)) << cut;
    }
}

// Code that names what does not exist, or would leave the stack, is refused at load.
TEST(Image, DamagedCodeIsRefused) {
    struct Damage {
        const char* what;
        std::uint32_t word;
    };
    // Each word replaces the first instruction of Main. The operands are far larger than anything
    // so small a program has, and Pop fails because nothing has been pushed by then.
    const Damage damages[] = {
        {"unknown instruction", 0xfe},
        {"constant out of range", encode(Op::PushConst, 60000)},
        {"slot out of range", encode(Op::LoadLocal, 60000)},
        {"jump out of the routine", encode(Op::Jump, 1u << 20)},
        {"pop of an empty stack", encode(Op::Pop)},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Compiled anew for each case, since the damage overwrites the routine in place.
        Runtime good;
        ASSERT_TRUE(loadTexts(good, {{"a.tvx", kMain}, {"b.tvx", kHelper}}).empty());
        Proto* main = good.find("MAIN")->routine;
        // Damaging the code before serializing leaves the image complete, so the refusal has to
        // come from checking the instructions, not from a truncated read.
        main->code[0] = d.word;
        Runtime loaded;
        std::string error;
        EXPECT_FALSE(deserializeProgram(loaded, serializeProgram(good, false), error));
        EXPECT_NE(error.find("bad code in MAIN"), std::string::npos) << error;
    }
}

TEST(Command, CompileErrorsAreReportedAndNothingRuns) {
    test::ScratchDir dir;
    dir.write(
        "bad.tvx",
        "PROCEDURE Main\n   ? \"never\"\n   x := (1 +\nRETURN\nMETHOD Nobody:m()\nRETURN NIL\n");
    std::string out;
    // Compile errors end with 2, which sets them apart from the 1 of a run-time error.
    EXPECT_EQ(test::shell(kTervix + " run bad.tvx", &out), 2);
    EXPECT_EQ(out.find("never"), std::string::npos);
    EXPECT_NE(out.find("bad.tvx:3:"), std::string::npos) << out;
    EXPECT_NE(out.find(": error: "), std::string::npos) << out;
    EXPECT_EQ(test::shell(kTervix + " check bad.tvx", &out), 2);
    EXPECT_EQ(test::shell(kTervix + " --version", &out), 0);
    EXPECT_NE(out.find("tervix "), std::string::npos);
}

}  // namespace
}  // namespace tvx
