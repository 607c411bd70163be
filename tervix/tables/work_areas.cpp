/*
 * Keeps a program's open tables in a map from area number to table and alias, with one area
 * current. An area absent from the map is free, so closing a table also erases its entry. Opening
 * checks the alias, the area and the file against the other areas before it touches the map, so a
 * refusal there leaves the areas as they were. Lookups answer 0 for no area, which matches no
 * entry because areas are numbered from 1.
 */
#include "tervix/tables/work_areas.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tervix/tables/table_path.h"

namespace tvx::tables {

namespace {

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// Two names of one file: compared as absolute paths with "." and ".." taken out (and links
// followed as far as the file exists).
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ea;
    std::error_code eb;
    const auto ca = std::filesystem::weakly_canonical(a, ea);
    const auto cb = std::filesystem::weakly_canonical(b, eb);
    // When either path cannot be resolved, the names are compared as written.
    if (ea || eb) return a == b;
    return ca == cb;
}

DbfError areaRange(std::int64_t n, const std::string& op) {
    return makeError(DbfErrc::AreaRange, op,
                     std::to_string(n) + " (areas are 1 to " + std::to_string(kMaxArea) + ")");
}

}  // namespace

Status WorkAreas::create(std::string_view name, const std::vector<FieldSpec>& fields,
                         std::string_view defaultFolder) {
    const std::string path = tablePath(name, defaultFolder);
    // Table::create replaces a file of that name, so every open area is checked first, the current
    // one included.
    for (const auto& [number, area] : areas_)
        if (sameFile(area.table->path(), path))
            return makeError(DbfErrc::Create, "dbCreate",
                             path + " is open in area " + std::to_string(number));
    return Table::create(path, fields);
}

std::uint32_t WorkAreas::lowestFree() const {
    // The map iterates in ascending order, so the first number that differs from n marks a gap:
    // with areas 1, 2 and 4 open, the loop stops at 4 with n = 3. With all 65535 in use, n ends at
    // 65536 and the answer is 0.
    std::uint32_t n = 1;
    for (const auto& [number, area] : areas_) {
        if (number != n) break;
        ++n;
    }
    return n <= kMaxArea ? n : 0;
}

Result<std::uint32_t> WorkAreas::use(std::string_view name, const UseOptions& options,
                                     std::string_view defaultFolder) {
    static const std::string op = "dbUseArea";
    const std::string path = tablePath(name, defaultFolder);
    // An alias of spaces is not empty, so it does not fall back to the default one: it trims to
    // nothing and is refused below.
    std::string alias =
        upperAscii(trimmed(options.alias.empty() ? defaultAlias(path) : options.alias));
    if (alias.empty()) return makeError(DbfErrc::NoAlias, op, "no alias for " + path);
    // select() reads digits as an area number, so such an alias could not be selected by name.
    if (allDigits(alias))
        return makeError(DbfErrc::NoAlias, op, alias + " (an alias is no number)");
    const std::uint32_t target = options.newArea ? lowestFree() : current_;
    if (target == 0) return areaRange(std::int64_t{kMaxArea} + 1, op);
    // The target area itself may already hold this alias, because its table is replaced below.
    const std::uint32_t holder = areaOf(alias);
    if (holder != 0 && holder != target)
        return makeError(DbfErrc::AliasInUse, op, alias + " (area " + std::to_string(holder) + ")");
    // Two areas on one file would each keep their own count and read-ahead, and appends
    // through both would overwrite each other: a file may be open twice only to be read.
    for (const auto& [number, area] : areas_) {
        if (number == target || !sameFile(area.table->path(), path)) continue;
        if (!options.readOnly || !area.table->readOnly())
            return makeError(DbfErrc::Open, op,
                             path + " is open in area " + std::to_string(number) +
                                 " (a table is open twice only read-only in both)");
    }
    // The new table opens first, so a USE that fails leaves the area as it was; then the
    // area's former table closes and the new one takes its place.
    auto table = Table::open(path, options.readOnly ? OpenMode::ReadOnly : OpenMode::ReadWrite);
    if (!table) return table.error();
    // Opening stands on the first record even when that is deleted. If the move fails, the new
    // table is still held by the local pointer alone, so returning destroys it and the areas stay
    // unchanged.
    if (options.skipDeleted) {
        if (auto top = table.value()->goTop(true); !top) return top.error();
    }
    Status closed = Ok{};
    // Closed explicitly because the destructor, which runs when the entry is overwritten, would
    // lose the error.
    if (auto it = areas_.find(target); it != areas_.end()) closed = it->second.table->close();
    areas_[target] = Area{std::move(table.value()), std::move(alias)};
    current_ = target;
    // The new table is open either way; a failure to close the former one is still told.
    if (!closed) return closed.error();
    return target;
}

Status WorkAreas::closeCurrent() {
    auto it = areas_.find(current_);
    if (it == areas_.end()) return Ok{};
    Status closed = it->second.table->close();
    // The entry goes even when closing failed, so the area is free afterwards.
    areas_.erase(it);
    return closed;
}

Status WorkAreas::closeAll() {
    Status first = Ok{};
    for (auto& [number, area] : areas_) {
        Status closed = area.table->close();
        if (!closed && first.ok()) first = closed;
    }
    areas_.clear();
    current_ = 1;
    return first;
}

Result<std::uint32_t> WorkAreas::select(std::int64_t n) {
    static const std::string op = "dbSelectArea";
    if (n == 0) {
        const std::uint32_t free = lowestFree();
        if (free == 0) return areaRange(std::int64_t{kMaxArea} + 1, op);
        current_ = free;
        return current_;
    }
    // Checked before the cast, which would otherwise wrap 4294967297 to area 1.
    if (n < 1 || n > kMaxArea) return areaRange(n, op);
    current_ = static_cast<std::uint32_t>(n);
    return current_;
}

Result<std::uint32_t> WorkAreas::select(std::string_view aliasOrDigits) {
    const std::string text = trimmed(aliasOrDigits);
    if (allDigits(text)) {
        // Leading zeros go but one digit stays: "007" becomes "7", and "000" becomes "0", which
        // selects the lowest free area.
        const std::size_t first = std::min(text.find_first_not_of('0'), text.size() - 1);
        const std::string digits = text.substr(first);
        // Too many digits for any area: out of range, not a number that wrapped.
        if (digits.size() > 6) return areaRange(std::int64_t{kMaxArea} + 1, "dbSelectArea");
        // At most six digits are left here, so stoll cannot overflow; the called overload checks
        // the range.
        return select(std::stoll(digits));
    }
    const std::uint32_t n = areaOf(text);
    if (n == 0) return makeError(DbfErrc::NoAlias, "dbSelectArea", upperAscii(text));
    current_ = n;
    return n;
}

std::uint32_t WorkAreas::areaOf(std::string_view alias) const {
    const std::string wanted = upperAscii(trimmed(alias));
    for (const auto& [number, area] : areas_)
        if (area.alias == wanted) return number;
    return 0;
}

std::string WorkAreas::alias(std::uint32_t n) const {
    const auto it = areas_.find(n);
    return it == areas_.end() ? std::string() : it->second.alias;
}

std::vector<std::string> WorkAreas::aliases() const {
    std::vector<std::string> out;
    for (const auto& [number, area] : areas_) out.push_back(area.alias);
    return out;
}

std::vector<std::uint32_t> WorkAreas::openAreas() const {
    std::vector<std::uint32_t> out;
    for (const auto& [number, area] : areas_) out.push_back(number);
    return out;
}

Table* WorkAreas::table(std::uint32_t n) const {
    const auto it = areas_.find(n);
    return it == areas_.end() ? nullptr : it->second.table.get();
}

Result<Table*> WorkAreas::requireCurrent(const std::string& operation) const {
    Table* t = currentTable();
    if (t == nullptr)
        return makeError(DbfErrc::NotInUse, operation, "area " + std::to_string(current_));
    return t;
}

Result<Table*> WorkAreas::requireAlias(std::string_view alias, const std::string& operation) const {
    // An unknown alias gives area 0, for which table() finds no entry, so the null check covers
    // it.
    Table* t = table(areaOf(alias));
    if (t == nullptr) return makeError(DbfErrc::NoAlias, operation, upperAscii(trimmed(alias)));
    return t;
}

}  // namespace tvx::tables
