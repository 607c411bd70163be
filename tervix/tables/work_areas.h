// The work areas of a program: numbered areas from 1 to kMaxArea, each holding at most one
// open table under an alias, and the current area.
//
// Threads: the areas belong to the program and all its threads share one WorkAreas. It has
// no lock of its own: every call is made by Tervix code or by the debug agent while holding
// the runtime's interpreter lock, which lets one thread at a time in, so calls never overlap.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tervix/tables/dbf_error.h"
#include "tervix/tables/table.h"

namespace tvx::tables {

// The highest area number (the areas a program can have open at once, more than a process
// has file handles by default).
inline constexpr std::uint32_t kMaxArea = 65535;

struct UseOptions {
    std::string alias;     // "" for the default alias (the file name)
    bool newArea = false;  // open in the lowest free area and make it current
    bool readOnly = false;
    bool skipDeleted = false;  // the DELETED setting, for the first record
};

class WorkAreas {
public:
    WorkAreas() = default;
    WorkAreas(const WorkAreas&) = delete;
    WorkAreas& operator=(const WorkAreas&) = delete;

    // Creates a table file (`name` as USE takes it: ".dbf" added, DEFAULT folder before it).
    // Refused while that file is open in an area.
    Status create(std::string_view name, const std::vector<FieldSpec>& fields,
                  std::string_view defaultFolder);

    // Opens a table in the current area (closing what it held) or, with newArea, in the
    // lowest free area, which becomes current. Answers the area's number. A USE that fails
    // changes nothing. A file already open in another area opens again only when both are
    // read-only.
    Result<std::uint32_t> use(std::string_view name, const UseOptions& options,
                              std::string_view defaultFolder);

    // Closes the current area's table (nothing when it holds none).
    Status closeCurrent();
    // Closes every area; the current area becomes 1. Answers the first error met, if any,
    // after closing them all.
    Status closeAll();

    // Makes area n current; 0 selects the lowest free area.
    Result<std::uint32_t> select(std::int64_t n);
    // Selects by alias, or by number when the text is digits ("2").
    Result<std::uint32_t> select(std::string_view aliasOrDigits);

    std::uint32_t current() const { return current_; }
    // The area of an alias (letter case ignored), 0 when no open area has it.
    std::uint32_t areaOf(std::string_view alias) const;
    // The alias of area n, "" when it holds no table.
    std::string alias(std::uint32_t n) const;
    // The aliases of the open areas, by area number.
    std::vector<std::string> aliases() const;
    // The open areas' numbers, ascending.
    std::vector<std::uint32_t> openAreas() const;

    // The table of an area, nullptr when it holds none.
    Table* table(std::uint32_t n) const;
    Table* currentTable() const { return table(current_); }
    // The current area's table, or "work area not in use" for the operation.
    Result<Table*> requireCurrent(const std::string& operation) const;
    // The table of an alias, or "alias does not exist".
    Result<Table*> requireAlias(std::string_view alias, const std::string& operation) const;

private:
    struct Area {
        std::unique_ptr<Table> table;
        std::string alias;  // upper case
    };

    std::uint32_t lowestFree() const;  // 0 when all are in use

    std::map<std::uint32_t, Area> areas_;  // only areas that hold a table
    std::uint32_t current_ = 1;
};

}  // namespace tvx::tables
