// The typed variables that write the value text of simple values in every display style.
#pragma once

#include "orldapi/variables/dbg_variable.h"

namespace orl {

// Display-style codes.
inline constexpr int DEBUG_STYLE_DEFAULT = 1;
inline constexpr int DEBUG_STYLE_LOCALIZED = 2;
// Tested by the numeric variable, which puts "0x" before the digits, and by the character
// variable, which writes no prefix.
inline constexpr int DEBUG_STYLE_HEXADECIMAL = 4;
inline constexpr int DEBUG_STYLE_BIT = 8;
inline constexpr int DEBUG_STYLE_DECOMPOSED = 32;
inline constexpr int DEBUG_STYLE_USER = 64;
inline constexpr int DEBUG_STYLE_ELEMENTS = 128;

// getValueStr reads oRepr->style at each call and keeps no text, so a changed style shows at the
// next call without another init.
class ORLDAPI_API DbgNumericVariable : public DBGVariable {
public:
    using DBGVariable::init;
    void init(std::shared_ptr<DebugAPI> owner, const Value& data) override;
    Value getValueStr() const override;
    // Answers true without reading or changing the value.
    bool parseString();
    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;
};

// The decomposed style cuts the date's text by position: 20240315 gives "D:15 M:03 Y:2024". A
// month or year position beyond the end of a shorter text gives an empty part.
class ORLDAPI_API DbgDateVariable : public DBGVariable {
public:
    using DBGVariable::init;
    void init(std::shared_ptr<DebugAPI> owner, const Value& data) override;
    Value getValueStr() const override;
    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;
};

class ORLDAPI_API DbgLogicVariable : public DBGVariable {
public:
    using DBGVariable::init;
    void init(std::shared_ptr<DebugAPI> owner, const Value& data) override;
    Value getValueStr() const override;
    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;
};

// getValueStr leaves the text to DBGVariable in every style.
class ORLDAPI_API DbgUndefVariable : public DBGVariable {
public:
    using DBGVariable::init;
    void init(std::shared_ptr<DebugAPI> owner, const Value& data) override;
    Value getValueStr() const override;
    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;
};

// In the hexadecimal style "AB" becomes "41 42 ", with a blank after the last pair too. Each byte
// passes through unsigned char, so one above 127 does not become a negative number where char is
// signed.
class ORLDAPI_API DbgCharVariable : public DBGVariable {
public:
    using DBGVariable::init;
    void init(std::shared_ptr<DebugAPI> owner, const Value& data) override;
    Value getValueStr() const override;
    std::string className() const override;
    std::shared_ptr<Object> deepCopy() const override;
};

ORLDAPI_API const ClassOf<DbgNumericVariable>& DBGNUMERICVARIABLE();
ORLDAPI_API const ClassOf<DbgDateVariable>& DBGDATEVARIABLE();
ORLDAPI_API const ClassOf<DbgLogicVariable>& DBGLOGICVARIABLE();
ORLDAPI_API const ClassOf<DbgUndefVariable>& DBGUNDEFVARIABLE();
ORLDAPI_API const ClassOf<DbgCharVariable>& DBGCHARVARIABLE();

}  // namespace orl
