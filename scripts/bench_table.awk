# The table of measured ratios: reads the benchmarks' CSV output (the fastest repetition of every case)
# and compares cases of one run with each other, against the library's performance targets.
BEGIN { FS = "," }

# A header line: the columns of the program that follows (the counter columns differ).
/^name,/ {
    delete column
    for (i = 1; i <= NF; i++) {
        heading = $i
        gsub(/"/, "", heading)
        column[heading] = i
    }
    next
}

/_min"?,/ {
    name = $1
    gsub(/"/, "", name)
    sub(/_min$/, "", name)
    unit = $(column["time_unit"])
    scale = unit == "us" ? 1e3 : unit == "ms" ? 1e6 : unit == "s" ? 1e9 : 1
    ns[name] = $(column["cpu_time"]) * scale
    if ("kernel_calls" in column) calls[name] = $(column["kernel_calls"]) + 0
}

function time(name) { return name in ns ? ns[name] : -1 }
function kernel(name) { return name in calls ? calls[name] : -1 }
function quotient(a, b) { return a < 0 || b <= 0 ? -1 : a / b }
# Cost per unit (variable, byte) of a case with that many units.
function per(name, units) { return time(name) < 0 ? -1 : time(name) / units }

# One row. limit < 0: shown for information, no verdict.
function row(target, measure, value, limit, limitText,    verdict, shown) {
    if (value < 0) {
        shown = "n/a"
        verdict = "not run"
    } else {
        shown = sprintf("%.2f", value)
        verdict = limit < 0 ? "info" : value <= limit ? "met" : "MISSED"
        if (verdict == "MISSED") missed++
    }
    printf "| %-30s | %-66s | %9s | %-17s | %-7s |\n", target, measure, shown, limitText, verdict
}

function rule() {
    printf "|%s|%s|%s|%s|%s|\n", dashes(32), dashes(68), dashes(11), dashes(19), dashes(9)
}
function dashes(n,    s) { s = ""; while (n-- > 0) s = s "-"; return s }

END {
    printf "| %-30s | %-66s | %9s | %-17s | %-7s |\n", "target", "measured ratio", "value", "limit", "verdict"
    rule()

    # A refresh copies its system data: its cost per variable may grow with the list only as a
    # plain copy's does (caches and allocator; CLONE shows that growth), not faster.
    t = "refresh grows linearly"
    split("Unchanged AllChanged", modes, " ")
    split("unchanged, all changed", labels, ", ")
    split("1000 10000", sizes, " ")
    for (m = 1; m <= 2; m++) {
        for (i = 1; i <= 2; i++) {
            n = sizes[i]
            growth = quotient(per("BM_Refresh" modes[m] "/" n, n), per("BM_Refresh" modes[m] "/100", 100))
            clone = quotient(per("BM_CloneSysData/" n, n), per("BM_CloneSysData/100", 100))
            row(t, labels[m] ": per-variable growth " n " vs 100 / CLONE's", quotient(growth, clone),
                1.5, "<= 1.5")
            row(t, labels[m] ": cost per variable, " n " vs 100 variables", growth, -1,
                n == 1000 ? "square: 10" : "square: 100")
        }
    }
    row(t, "CLONE: cost per record, 10000 vs 100 records",
        quotient(per("BM_CloneSysData/10000", 10000), per("BM_CloneSysData/100", 100)), -1, "square: 100")

    t = "refresh <= 3x CLONE"
    split("100 1000 10000", sizes, " ")
    for (i = 1; i <= 3; i++) {
        n = sizes[i]
        row(t, "unchanged refresh / CLONE of its system data, " n " variables",
            quotient(time("BM_RefreshUnchanged/" n), time("BM_CloneSysData/" n)), 3, "<= 3")
        row(t, "all-changed refresh / CLONE of its system data, " n " variables",
            quotient(time("BM_RefreshAllChanged/" n), time("BM_CloneSysData/" n)), 3, "<= 3")
    }

    t = "array page costs the same"
    split("BM_GetElementsPage BM_ExplodePage BM_ExplodedPageRefresh", cases, " ")
    split("getElements, explode, refresh of the exploded page", labels, ", ")
    for (i = 1; i <= 3; i++) {
        row(t, labels[i] " of 100: array of 10,000 vs of 100",
            quotient(time(cases[i] "/10000"), time(cases[i] "/100")), 1.5, "<= 1.5")
        row(t, labels[i] " of 100: array of 1,000,000 vs of 100",
            quotient(time(cases[i] "/1000000"), time(cases[i] "/100")), 1.5, "<= 1.5")
    }

    t = "look-up by name is flat"
    row(t, "findItem, a few names: list of 100,000 vs 1,000",
        quotient(time("BM_FindItemFewNames/100000"), time("BM_FindItemFewNames/1000")), 1.5, "<= 1.5 (lin: 100)")
    row(t, "findItem, name not in the list: 100,000 vs 1,000",
        quotient(time("BM_FindItemMissing/100000"), time("BM_FindItemMissing/1000")), 1.5, "<= 1.5 (lin: 100)")
    row(t, "findItem after each change of the list: 100,000 vs 1,000",
        quotient(time("BM_FindItemAfterChange/100000"), time("BM_FindItemAfterChange/1000")), 3, "<= 3 (lin: 100)")
    row(t, "findByName after each change of the list: 100,000 vs 1,000",
        quotient(time("BM_FindByNameAfterChange/100000"), time("BM_FindByNameAfterChange/1000")), 3, "<= 3 (lin: 100)")
    row(t, "findItem, names all over the list: 100,000 vs 1,000",
        quotient(time("BM_FindItem/100000"), time("BM_FindItem/1000")), -1, "memory-bound")
    row(t, "findByName, names all over the list: 100,000 vs 1,000",
        quotient(time("BM_FindByName/100000"), time("BM_FindByName/1000")), -1, "memory-bound")

    t = "records read linearly"
    split("BM_ReadRecordArray BM_ReadPrivateText", cases, " ")
    split("record array, private text", labels, ", ")
    for (i = 1; i <= 2; i++) {
        # Per byte: the bytes are proportional to count x (length + the record's own ~35).
        row(t, labels[i] ": cost per byte, 100,000 vs 1,000 records",
            quotient(per(cases[i] "/100000/8", 100000), per(cases[i] "/1000/8", 1000)), 3, "<= 3 (sq: 100)")
        row(t, labels[i] ": cost per byte, 10,000 records of 1,000 vs 8 chars",
            quotient(per(cases[i] "/10000/1000", 1036), per(cases[i] "/10000/8", 44)), 3, "<= 3")
    }

    t = "call-stack kernel calls flat"
    row(t, "calls per resolution in the stop, 30 frames, 10 x 10",
        kernel("BM_CallStackSameStop/10/10"), -1, "")
    row(t, "calls per resolution in the stop: 100 x 50 vs 10 x 10",
        quotient(kernel("BM_CallStackSameStop/100/50"), kernel("BM_CallStackSameStop/10/10")), 1, "= 1")
    row(t, "calls per resolution in the stop: 400 x 100 vs 10 x 10",
        quotient(kernel("BM_CallStackSameStop/400/100"), kernel("BM_CallStackSameStop/10/10")), 1, "= 1")
    row(t, "time per resolution in the stop: 400 x 100 vs 10 x 10",
        quotient(time("BM_CallStackSameStop/400/100"), time("BM_CallStackSameStop/10/10")), 1.5, "<= 1.5")
    row(t, "names dropped by a step: calls after it / in the stop, 100x50",
        quotient(kernel("BM_CallStackAfterStep/100/50"), kernel("BM_CallStackSameStop/100/50")), -1, "> 1: re-read")
    row(t, "first resolution after a step: calls, 100 x 50",
        kernel("BM_CallStackAfterStep/100/50"), -1, "files+frames+2")
    row(t, "first resolution after a step: calls, 400 x 100",
        kernel("BM_CallStackAfterStep/400/100"), -1, "files+frames+2")
    row(t, "call-stack list refresh after a step: calls, 100 x 50",
        kernel("BM_CallStackListRefresh/100/50"), -1, "")

    t = "typical stop"
    row(t, "one stop, list of 100 variables: milliseconds",
        time("BM_TypicalStop/100") < 0 ? -1 : time("BM_TypicalStop/100") / 1e6, -1, "")
    row(t, "one stop, list of 10,000 vs of 100 variables",
        quotient(time("BM_TypicalStop/10000"), time("BM_TypicalStop/100")), -1, "")
    row(t, "kernel calls per stop, list of 100 variables",
        kernel("BM_TypicalStop/100"), -1, "")
    row(t, "kernel calls per stop: list of 10,000 vs of 100",
        quotient(kernel("BM_TypicalStop/10000"), kernel("BM_TypicalStop/100")), -1, "")

    print ""
    print missed ? missed " target(s) missed" : "every target met"
}
