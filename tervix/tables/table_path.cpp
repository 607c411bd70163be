/*
 * Turns the table names a program writes into file paths, and file paths into aliases. Both
 * directions cut off the last path part before looking for a dot, so a dot in a folder name is not
 * taken for an extension. The only separator known here is '/'.
 */
#include "tervix/tables/table_path.h"

namespace tvx::tables {

namespace {
std::string_view lastPart(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A dot that is not the first character of the last part starts an extension
// (".hidden" has none).
std::size_t extensionStart(std::string_view part) {
    const std::size_t dot = part.find_last_of('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}
}  // namespace

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string tablePath(std::string_view name, std::string_view defaultFolder) {
    std::string path(name);
    // "data.v2/cust" becomes "data.v2/cust.dbf", while "cust.old" keeps the extension it has. This
    // happens before the folder is joined, so the folder cannot affect the test.
    if (extensionStart(lastPart(path)) == std::string_view::npos) path += ".dbf";
    if (!defaultFolder.empty() && !path.empty() && path.front() != '/') {
        std::string folder(defaultFolder);
        if (folder.back() != '/') folder += '/';
        path = folder + path;
    }
    return path;
}

std::string defaultAlias(std::string_view path) {
    std::string_view part = lastPart(path);
    const std::size_t dot = extensionStart(part);
    if (dot != std::string_view::npos) part = part.substr(0, dot);
    return upperAscii(part);
}

}  // namespace tvx::tables
