// Makers of the benchmarks' kernel data.
#include "sample_data.h"

#include <algorithm>

#include "orldapi/core/value_text.h"
#include "orldapi/variables/records.h"
#include "orldapi/variables/system_data.h"

namespace orl::bench {
namespace {

// Builds the data the null kernel answers with: single system-data records, lists of them, record
// texts, and a whole program with its files, procedures and call stack. The records all come from
// one function, so lists and elements share its layout. The small name makers serve both the
// program's lists and its call stack, so a frame names a procedure that the lists hold too.
std::string number(std::size_t n) { return numberToText(static_cast<double>(n)); }

std::string fileName(std::size_t file) { return "/src/module" + number(file) + ".prg"; }

std::string procedureName(std::size_t file, std::size_t procedure) {
    return "PROC" + number(file) + "_" + number(procedure);
}

}  // namespace

Value variableRecord(long handle, const std::string& name, const std::string& valueText,
                     const std::string& letter) {
    Value record = Value::newArray(SD_LENGTH);
    record.set(SD_NAME, name);
    record.set(SD_VALUE_TEXT, valueText);
    record.set(SD_TYPE, letter);
    record.set(SD_STORAGE_TYPE, 1);
    record.set(SD_CHANGED, 0);
    record.set(SD_VALID, true);
    // The handle is stored twice, as a number and as text, and both must come from the same value.
    record.set(SD_HANDLE, handle);
    record.set(SD_HANDLE_TEXT, HANDLETOSTR(handle));
    record.set(SD_CONTEXT, Value::array({1, 2, 3}));
    return record;
}

Value variableRecords(std::size_t n) {
    Value records = Value::newArray(n);
    for (std::size_t i = 1; i <= n; ++i)
        records.set(i, variableRecord(static_cast<long>(i), "v" + number(i), number(i), "N"));
    return records;
}

Value elementRecord(long position) {
    const std::string text = numberToText(static_cast<double>(position));
    // Elements get handle 0; position 3 gives the name "[3]" and the value text "3".
    return variableRecord(0, "[" + text + "]", text, "N");
}

std::string recordText(long handle, const std::string& name, const std::string& letter,
                       const std::string& valueText) {
    return HANDLETOSTR(handle) + " L " + name + " " + letter + ": " + valueText;
}

Program programOf(std::size_t files, std::size_t proceduresPerFile, std::size_t frames) {
    Program program;
    for (std::size_t file = 1; file <= files; ++file) {
        Value names = Value::array();
        for (std::size_t procedure = 1; procedure <= proceduresPerFile; ++procedure)
            names.append(procedureName(file, procedure));
        program.files.append(fileName(file));
        program.procedures[fileName(file)] = names;
    }
    // Frame k lies in file k * files / frames, the innermost frame first, as kernels list them.
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const std::size_t k = frames - frame;
        // The division rounds down and can give 0 when there are more frames than files, so the
        // file is held at 1 or above. With 100 files and 30 frames, k = 1 gives file 3 and k = 30
        // gives file 100.
        const std::size_t file = std::max<std::size_t>(1, k * files / frames);
        // With 50 procedures per file, k = 30 gives 1 + 210 % 50 = 11, so frame 0 reads
        // "0:PROC100_11 40". proceduresPerFile must not be 0 when there are frames.
        const std::size_t procedure = 1 + (k * 7) % proceduresPerFile;
        program.callStack +=
            number(frame) + ":" + procedureName(file, procedure) + " " + number(10 + k) + "\n";
    }
    return program;
}

}  // namespace orl::bench
