#include "tervix/environment/locale_table.h"

#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <ctime>

// Where each entry comes from. Entries are read with the locale made current for this thread
// only (newlocale + uselocale), so the process's own locale (and with it the runtime's number
// texts, which always use ".") stays as it is.
//
//  1 NLS_ICOUNTRY        the telephone country code, LC_TELEPHONE int_prefix (glibc; 0 if none)
//  2 NLS_SLIST           list separator, no C item: ";" where the decimal point is ",", else ","
//  3 NLS_SDECIMAL        localeconv() decimal_point
//  4 NLS_STHOUSAND       localeconv() thousands_sep
//  5 NLS_SCURRENCY       localeconv() currency_symbol
//  6 NLS_ICURRENCY       where the symbol stands: 0 before, 1 after, 2 before with a blank,
//                        3 after with a blank (localeconv() p_cs_precedes, p_sep_by_space)
//  8 NLS_ICURRDIGITS     localeconv() frac_digits (2 when the locale leaves it open)
//  9 NLS_SDATE           the first separator of nl_langinfo(D_FMT) ("/" in "%m/%d/%y")
// 10 NLS_IDATE           the order of D_FMT: 0 month-day-year, 1 day-month-year, 2 year-month-day
// 11 NLS_ICENTURY        1 when D_FMT writes four-digit years (%Y), else 0
// 12 NLS_STIME           the first separator of nl_langinfo(T_FMT)
// 13 NLS_ITIME           1 for a 24-hour T_FMT (%H), 0 for a 12-hour one (%I)
// 14 NLS_S1159           nl_langinfo(AM_STR)
// 15 NLS_S2359           nl_langinfo(PM_STR)
// 16 NLS_SYES            the first letter of nl_langinfo(YESEXPR), upper case ("Y")
// 17 NLS_NO              the first letter of nl_langinfo(NOEXPR), upper case ("N")
// 18-24 NLS_SDAYNAME1-7  nl_langinfo(DAY_2 ... DAY_7, DAY_1): 1 is Monday, 7 Sunday
// 25-36 NLS_SMONTHNAME   nl_langinfo(MON_1 ... MON_12)
// 37 NLS_ICURRENCYEURO   1 when localeconv() int_curr_symbol is "EUR", else 0
// 38-44 NLS_SABBREVDAYNAME   nl_langinfo(ABDAY_2 ... ABDAY_7, ABDAY_1)
// 45-56 NLS_SABBREVMONTHNAME nl_langinfo(ABMON_1 ... ABMON_12)
// 57-63 NLS_SFDAYNAME    the day names again (the C library has one form of them)
// 64-75 NLS_SFMONTHNAME  the stand-alone month names, nl_langinfo(ALTMON_n) where the C library
//                        has them (glibc 2.27 on; "styczeń" beside "stycznia"), else MON_n
// 76 NLS_STIMEZONE       tzname[0] after tzset()
// 77 NLS_ITZBIAS         minutes west of UTC (timezone / 60)
// 78 NLS_ITZDAYLIGHTBIAS -60 when the zone has summer time (daylight), else 0
// 79 NLS_IANSICP         the code page number of nl_langinfo(CODESET) (65001 for UTF-8, 20127
//                        for ASCII, 28591-28599 for ISO-8859-1 to -9, 1250-1258 for CP125x,
//                        20866 for KOI8-R; 0 for others)
// 80 NLS_IOEMCP          the same number: a terminal here uses the locale's own code set

namespace tvx::env {

namespace {

constexpr std::array<std::string_view, 18> kFirstNames = {"",
                                                          "NLS_ICOUNTRY",
                                                          "NLS_SLIST",
                                                          "NLS_SDECIMAL",
                                                          "NLS_STHOUSAND",
                                                          "NLS_SCURRENCY",
                                                          "NLS_ICURRENCY",
                                                          "",
                                                          "NLS_ICURRDIGITS",
                                                          "NLS_SDATE",
                                                          "NLS_IDATE",
                                                          "NLS_ICENTURY",
                                                          "NLS_STIME",
                                                          "NLS_ITIME",
                                                          "NLS_S1159",
                                                          "NLS_S2359",
                                                          "NLS_SYES",
                                                          "NLS_NO"};

constexpr std::array<std::string_view, 5> kLastNames = {
    "NLS_STIMEZONE", "NLS_ITZBIAS", "NLS_ITZDAYLIGHTBIAS", "NLS_IANSICP", "NLS_IOEMCP"};

struct Range {
    std::size_t first;
    std::size_t count;
    std::string_view stem;
};
constexpr std::array<Range, 6> kRanges = {{{18, 7, "NLS_SDAYNAME"},
                                           {25, 12, "NLS_SMONTHNAME"},
                                           {38, 7, "NLS_SABBREVDAYNAME"},
                                           {45, 12, "NLS_SABBREVMONTHNAME"},
                                           {57, 7, "NLS_SFDAYNAME"},
                                           {64, 12, "NLS_SFMONTHNAME"}}};

const std::array<std::string, kLocaleCount + 1>& names() {
    static const std::array<std::string, kLocaleCount + 1> table = [] {
        std::array<std::string, kLocaleCount + 1> t;
        for (std::size_t n = 0; n < kFirstNames.size(); ++n) t[n] = kFirstNames[n];
        for (const Range& r : kRanges)
            for (std::size_t i = 0; i < r.count; ++i)
                t[r.first + i] = std::string(r.stem) + std::to_string(i + 1);
        t[37] = "NLS_ICURRENCYEURO";
        for (std::size_t i = 0; i < kLastNames.size(); ++i) t[76 + i] = kLastNames[i];
        return t;
    }();
    return table;
}

char upperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperChar(a[i]) != upperChar(b[i])) return false;
    return true;
}

std::string text(const char* s) { return s == nullptr ? std::string() : std::string(s); }

// Expands the composite conversions of a date or time format into their parts.
std::string expandFormat(std::string fmt) {
    static const std::array<std::pair<std::string_view, std::string_view>, 5> kParts = {
        {{"%D", "%m/%d/%y"},
         {"%F", "%Y-%m-%d"},
         {"%T", "%H:%M:%S"},
         {"%R", "%H:%M"},
         {"%r", "%I:%M:%S %p"}}};
    for (const auto& [from, to] : kParts) {
        std::size_t at = 0;
        while ((at = fmt.find(from, at)) != std::string::npos) {
            fmt.replace(at, from.size(), to);
            at += to.size();
        }
    }
    return fmt;
}

// The conversion letters of a format in order (modifiers E and O skipped), and the text that
// stands between the first two of them.
struct FormatShape {
    std::string letters;
    std::string firstSeparator;
};

FormatShape shapeOf(const std::string& fmt) {
    FormatShape shape;
    std::string between;
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%' || i + 1 >= fmt.size()) {
            if (shape.letters.size() == 1) between += fmt[i];
            continue;
        }
        ++i;
        while (i < fmt.size() && (fmt[i] == 'E' || fmt[i] == 'O' || fmt[i] == '-' ||
                                  fmt[i] == '_' || fmt[i] == '0' || fmt[i] == '^' || fmt[i] == '#'))
            ++i;
        if (i >= fmt.size()) break;
        if (shape.letters.size() == 1) shape.firstSeparator = between;
        shape.letters += fmt[i];
    }
    return shape;
}

std::string firstLetterOf(const std::string& expr) {
    for (const char c : expr)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return std::string(1, upperChar(c));
    return {};
}

double codePage(std::string codeset) {
    for (char& c : codeset) c = upperChar(c);
    std::string plain;
    for (const char c : codeset)
        if (c != '-' && c != '_') plain += c;
    if (plain == "UTF8") return 65001;
    if (plain == "ANSIX3.41968" || plain == "ASCII" || plain == "USASCII") return 20127;
    if (plain == "KOI8R") return 20866;
    if (plain.rfind("ISO8859", 0) == 0 && plain.size() == 8 && plain[7] >= '1' && plain[7] <= '9')
        return 28590 + (plain[7] - '0');
    if (plain.size() == 6 && plain.rfind("CP125", 0) == 0 && plain[5] >= '0' && plain[5] <= '8')
        return 1250 + (plain[5] - '0');
    return 0;
}

double number(const std::string& s) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    return end == s.c_str() ? 0 : v;
}

// Makes `loc` this thread's locale while it lives.
class ThreadLocale {
public:
    explicit ThreadLocale(locale_t loc) : former_(uselocale(loc)) {}
    ~ThreadLocale() { uselocale(former_); }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
    locale_t former_;
};

void fill(std::array<EnvValue, kLocaleCount + 1>& v, locale_t loc) {
    const ThreadLocale current(loc);
    const std::lconv* lc = std::localeconv();
    const std::string decimal = text(lc->decimal_point);
    v[2] = std::string(decimal == "," ? ";" : ",");
    v[3] = decimal;
    v[4] = text(lc->thousands_sep);
    v[5] = text(lc->currency_symbol);
    const int precedes = lc->p_cs_precedes == CHAR_MAX ? 1 : lc->p_cs_precedes;
    const int spaced = lc->p_sep_by_space == CHAR_MAX ? 0 : (lc->p_sep_by_space != 0);
    v[6] = static_cast<double>((precedes ? 0 : 1) + (spaced ? 2 : 0));
    v[8] = lc->frac_digits == CHAR_MAX ? 2.0 : static_cast<double>(lc->frac_digits);
    v[37] = text(lc->int_curr_symbol).rfind("EUR", 0) == 0 ? 1.0 : 0.0;

#ifdef __GLIBC__
    v[1] = number(text(nl_langinfo(_NL_TELEPHONE_INT_PREFIX)));
#else
    v[1] = 0.0;
#endif

    const FormatShape date = shapeOf(expandFormat(text(nl_langinfo(D_FMT))));
    v[9] = date.firstSeparator;
    const std::size_t y = date.letters.find_first_of("yYC");
    const std::size_t m = date.letters.find_first_of("mbBh");
    const std::size_t d = date.letters.find_first_of("de");
    double order = 0;  // month-day-year
    if (y != std::string::npos && m != std::string::npos && d != std::string::npos) {
        if (y < m && m < d)
            order = 2;
        else if (d < m)
            order = 1;
    }
    v[10] = order;
    v[11] = date.letters.find('Y') != std::string::npos ? 1.0 : 0.0;

    const FormatShape time = shapeOf(expandFormat(text(nl_langinfo(T_FMT))));
    v[12] = time.firstSeparator;
    v[13] = time.letters.find_first_of("Il") != std::string::npos ? 0.0 : 1.0;
    v[14] = text(nl_langinfo(AM_STR));
    v[15] = text(nl_langinfo(PM_STR));
    v[16] = firstLetterOf(text(nl_langinfo(YESEXPR)));
    v[17] = firstLetterOf(text(nl_langinfo(NOEXPR)));

    static constexpr nl_item kDays[] = {DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7, DAY_1};
    static constexpr nl_item kAbDays[] = {ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5,
                                          ABDAY_6, ABDAY_7, ABDAY_1};
    static constexpr nl_item kMonths[] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                          MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
    static constexpr nl_item kAbMonths[] = {ABMON_1, ABMON_2,  ABMON_3,  ABMON_4,
                                            ABMON_5, ABMON_6,  ABMON_7,  ABMON_8,
                                            ABMON_9, ABMON_10, ABMON_11, ABMON_12};
    for (std::size_t i = 0; i < 7; ++i) {
        v[18 + i] = text(nl_langinfo(kDays[i]));
        v[38 + i] = text(nl_langinfo(kAbDays[i]));
        v[57 + i] = text(nl_langinfo(kDays[i]));
    }
    for (std::size_t i = 0; i < 12; ++i) {
        v[25 + i] = text(nl_langinfo(kMonths[i]));
        v[45 + i] = text(nl_langinfo(kAbMonths[i]));
#ifdef ALTMON_1
        v[64 + i] = text(nl_langinfo(static_cast<nl_item>(ALTMON_1 + static_cast<int>(i))));
#else
        v[64 + i] = text(nl_langinfo(kMonths[i]));
#endif
    }

    tzset();
    v[76] = text(tzname[0]);
    v[77] = static_cast<double>(timezone / 60);
    v[78] = daylight != 0 ? -60.0 : 0.0;
    const double page = codePage(text(nl_langinfo(CODESET)));
    v[79] = page;
    v[80] = page;
}

}  // namespace

std::string_view localeName(std::size_t n) {
    return n <= kLocaleCount ? std::string_view(names()[n]) : "";
}

std::size_t localeNumber(std::string_view name) {
    if (name.empty()) return 0;
    for (std::size_t n = 1; n <= kLocaleCount; ++n)
        if (equalsIgnoringCase(names()[n], name)) return n;
    return 0;
}

LocaleTable LocaleTable::fromEnvironment() { return fromLocale(""); }

LocaleTable LocaleTable::fromLocale(const char* name) {
    LocaleTable t;
    locale_t loc = newlocale(LC_ALL_MASK, name == nullptr ? "" : name, static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0))
        loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return t;  // no memory for a locale: every entry NIL
    fill(t.values_, loc);
    freelocale(loc);
    return t;
}

const EnvValue& LocaleTable::get(std::size_t n) const {
    return n >= 1 && n <= kLocaleCount ? values_[n] : values_[0];
}

SetOutcome LocaleTable::set(std::int64_t n, const EnvValue& value, const std::string& op) {
    SetOutcome out;
    if (!inRange(n)) {
        out.error =
            EnvError{2, "bound error: locale entry " + std::to_string(n) + " (entries are 1 to 80)",
                     op, "BASE"};
        return out;
    }
    out.former = values_[static_cast<std::size_t>(n)];
    values_[static_cast<std::size_t>(n)] = value;
    return out;
}

}  // namespace tvx::env
