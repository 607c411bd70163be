// Field values to and from the bytes of a record.
#pragma once

#include <string>
#include <string_view>

#include "tervix/tables/dbf_error.h"
#include "tervix/tables/field.h"

namespace tvx::tables {

// The value of a field's bytes (`bytes` has the field's width). Character fields answer their
// bytes as stored (padded to the width); blank numbers read as 0, blank or zero dates as the
// empty date, blank logicals as false. Bytes that are no value of the type are an error.
Result<FieldValue> decodeField(const FieldSpec& f, std::string_view bytes, const std::string& op);

// Writes a value into a field's bytes (`out` has the field's width). Texts are cut to the
// width and padded with blanks; numbers are rounded to the field's decimals (halves away from
// zero) and right-aligned, and one that does not fit is an error, as is a value of another
// type than the field's.
Status encodeField(const FieldSpec& f, const FieldValue& v, char* out, const std::string& op);

// What a new blank record holds: blanks, 0, the empty date, false.
FieldValue blankValue(const FieldSpec& f);

// The text of a number with `dec` decimals, rounded halves away from zero, without padding;
// "" when the number is not finite.
std::string numberText(double value, int dec);

}  // namespace tvx::tables
