#!/usr/bin/env bash
# Speed of the Tervix runtime against Lua 5.4 and Python 3 on the same five algorithms
# (bench/tervix/: recursive Fibonacci, a numeric loop, building a long text, sorting with a
# comparison block, method calls), the growth of compile time from 10,000 to 100,000
# generated lines, the cost of the interpreter lock (bench/tervix/threads.tvx: two
# threads doing a loop once each against one thread doing it twice), and reading a table of
# 1,000,000 records with dbSkip() against Python's dbfread reading the same file
# (bench/tervix/table_make.tvx writes it, table_read.tvx and table_read.py sum a field).
#
#   scripts/bench_tervix.sh                 installs lua5.4, python3 and python3-dbfread
#                                           from Debian when missing, builds `tervix` in Release
#                                           (build/bench-tervix), runs every algorithm in the
#                                           three languages and prints the table of ratios
#                                           against the targets
#   scripts/bench_tervix.sh --smoke TERVIX  runs each Tervix program once at a tiny size with
#                                           the given `tervix` command and checks its answer,
#                                           and checks a small generated program compiles
#                                           (seconds; needs neither Lua nor Python)
#
#   BENCH_RUNS     runs of every program; the fastest counts (default 3)
#   BENCH_FILTER   regular expression of the algorithms to run (default: all)
#   BENCH_TIMEOUT  seconds after which one run is stopped and counts as failed (default 300)
#   BENCH_TERVIX   a `tervix` command to measure instead of building one
#
# Times are wall-clock seconds of the whole process (start-up and compile included), read
# from the monotonic clock (bench/tervix/best_time.py). Ratios come from one run on one machine, so they hold anywhere;
# the raw numbers land in build/bench-tervix/results.csv.
set -uo pipefail

usage() {
    echo "usage: $0 [--smoke PATH_TO_TERVIX]" >&2
    exit 2
}

smoke_tervix=""
case "${1:-}" in
    "") ;;
    --smoke)
        [ $# -eq 2 ] || usage
        smoke_tervix="$(realpath "$2" 2>/dev/null)" || { echo "no such file: $2" >&2; exit 2; }
        [ -x "${smoke_tervix}" ] || { echo "not executable: $2" >&2; exit 2; }
        ;;
    *) usage ;;
esac

cd "$(dirname "$0")/.."
bench_dir=bench/tervix
build_dir=build/bench-tervix

# The algorithms and their sizes. The benchmark sizes make each Python run take about a
# second on a current machine (the text's is smaller: Lua's table of pieces grows past a
# gigabyte beyond it); sort's second number repeats the sort of 200,000 numbers so the run is
# long enough to time. The smoke sizes come with the answer every language gives for them.
algorithms=(fib loop text sort method)
declare -A bench_size=(
    [fib]="36" [loop]="40000000" [text]="20000000" [sort]="200000 6" [method]="30000000")
declare -A smoke_size=([fib]="15" [loop]="1000" [text]="100" [sort]="50 2" [method]="100")
declare -A smoke_answer=(
    [fib]="610" [loop]="461500" [text]="300" [sort]="22467529376" [method]="297")

# Writes a deterministic Tervix program of exactly LINES lines to FILE: a main procedure,
# then functions of typical statements (locals, a static, a FOR loop with IF/ELSEIF/ELSE, a
# DO WHILE, a DO CASE, a code block, built-in calls, a call of the previous function) and
# every 25th a small class with a method, filled up with comment lines to the exact count.
generate_program() {
    local lines="$1" file="$2"
    awk -v target="${lines}" '
        function emit(text) { print text; written++ }
        function routine(k) {
            emit("FUNCTION Gen" k "(nA, cB)")
            emit("   LOCAL nI, nSum := " k % 97 ", aList := {1, \"two\", .T., {3}}")
            emit("   LOCAL cText := \"item " k "\", bAdd := {|x, y| x + y * " k % 13 "}")
            emit("   STATIC nCalls := 0")
            emit("   nCalls++")
            emit("   FOR nI := 1 TO nA STEP 2")
            emit("      nSum += nI * " k % 7 + 1 " - Int(nI / 3)")
            emit("      IF nSum > " 100 + k % 50 " .AND. cB != NIL")
            emit("         cText += Str(nSum, 8, 2) + cB")
            emit("      ELSEIF nSum % 3 == 0")
            emit("         AAdd(aList, nSum)")
            emit("      ELSE")
            emit("         nSum := Eval(bAdd, nSum, 1) - 1")
            emit("      ENDIF")
            emit("   NEXT")
            emit("   DO WHILE Len(aList) > 2")
            emit("      ADel(aList, 1)")
            emit("      ASize(aList, Len(aList) - 1)")
            emit("   ENDDO")
            emit("   DO CASE")
            emit("   CASE cB == \"x\"")
            emit("      cText := Upper(cText)")
            emit("   CASE Left(cText, 1) $ \"abc\"")
            emit("      cText := SubStr(cText, 2) + PadR(cB, 4)")
            emit("   OTHERWISE")
            emit("      cText := Lower(cText) + LTrim(Str(nCalls))")
            emit("   ENDCASE")
            if (k > 1) {
                emit("   IF nA > 0")
                emit("      nSum += Gen" k - 1 "(nA - 1, cB)")
                emit("   ENDIF")
            }
            emit("RETURN nSum + Len(cText)")
            emit("")
        }
        function class(k) {
            emit("CLASS Shape" k)
            emit("   VAR nWidth := " k % 11 ", nHeight := 2")
            emit("   METHOD area")
            emit("ENDCLASS")
            emit("")
            emit("METHOD Shape" k ":area()")
            emit("RETURN ::nWidth * ::nHeight")
            emit("")
        }
        BEGIN {
            routine_lines = 33; class_lines = 8
            emit("// Generated for the compile-time benchmark: " target " lines.")
            emit("PROCEDURE Main()")
            emit("   ? Gen1(3, \"x\")")
            emit("RETURN")
            emit("")
            k = 1
            while (written + routine_lines + class_lines <= target) {
                routine(k)
                if (k % 25 == 0) class(k)
                k++
            }
            while (written < target) emit("// filler")
        }' >"${file}"
}

# Runs one command RUNS times (stdout to OUT, stderr to ERR); prints the best time in seconds
# on the monotonic clock, or "failed" when a run exits with an error or passes the timeout.
best_time() {
    local runs="$1" out="$2" err="$3"
    shift 3
    "${python}" "${bench_dir}/best_time.py" "${runs}" "${BENCH_TIMEOUT:-300}" "${out}" "${err}" "$@"
}

# The program's answer: its output with surrounding blanks removed.
answer_of() { tr -d '\r' <"$1" | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' | sed '/^$/d'; }

if [ -n "${smoke_tervix}" ]; then
    scratch="$(mktemp -d)"
    trap 'rm -rf "${scratch}"' EXIT
    status=0
    for name in "${algorithms[@]}"; do
        read -r -a size_args <<<"${smoke_size[${name}]}"  # the size may be two arguments
        if ! timeout 60 "${smoke_tervix}" run "${bench_dir}/${name}.tvx" -- "${size_args[@]}" \
            >"${scratch}/out" 2>"${scratch}/err"; then
            echo "FAIL ${name}: tervix run exited with an error:" >&2
            cat "${scratch}/err" >&2
            status=1
            continue
        fi
        got="$(answer_of "${scratch}/out")"
        if [ "${got}" != "${smoke_answer[${name}]}" ]; then
            echo "FAIL ${name}: answered '${got}', expected '${smoke_answer[${name}]}'" >&2
            status=1
        else
            echo "ok   ${name} ${smoke_size[${name}]} -> ${got}"
        fi
    done
    for mode in one two; do
        got="$(timeout 60 "${smoke_tervix}" run "${bench_dir}/threads.tvx" -- "${mode}" 1000 \
            2>"${scratch}/err" | tr -d '[:space:]')"
        if [ "${got}" != 923000 ]; then
            echo "FAIL threads ${mode}: answered '${got}', expected '923000'" >&2
            cat "${scratch}/err" >&2
            status=1
        else
            echo "ok   threads ${mode} 1000 -> ${got}"
        fi
    done
    # The table pair: the maker's sum of QTY and the reader's sum of the file it wrote.
    if ! made="$(timeout 60 "${smoke_tervix}" run "${bench_dir}/table_make.tvx" -- 100 \
        "${scratch}/table" 2>"${scratch}/err" | tr -d '[:space:]')" ||
        ! read_sum="$(timeout 60 "${smoke_tervix}" run "${bench_dir}/table_read.tvx" -- \
            "${scratch}/table.dbf" 2>>"${scratch}/err" | tr -d '[:space:]')" ||
        [ "${made}" != 4990950 ] || [ "${read_sum}" != 4990950 ]; then
        echo "FAIL table: made '${made:-}', read '${read_sum:-}', expected '4990950' twice" >&2
        cat "${scratch}/err" >&2
        status=1
    else
        echo "ok   table 100 records -> ${read_sum}"
    fi
    generate_program 500 "${scratch}/generated.tvx"
    if ! timeout 60 "${smoke_tervix}" check "${scratch}/generated.tvx" >"${scratch}/out" 2>&1; then
        echo "FAIL the generated program does not compile:" >&2
        head -20 "${scratch}/out" >&2
        status=1
    else
        echo "ok   generated program of 500 lines compiles"
    fi
    exit "${status}"
fi

set -e
runs="${BENCH_RUNS:-3}"
filter="${BENCH_FILTER:-.}"
jobs="$(nproc 2>/dev/null || echo 2)"

# Debian's interpreters, not whatever else is first on PATH (a pyenv or a self-built Lua).
lua=/usr/bin/lua5.4
python=/usr/bin/python3
missing=()
[ -x "${lua}" ] || missing+=(lua5.4)
[ -x "${python}" ] || missing+=(python3)
[ -x "${python}" ] && "${python}" -c 'import dbfread' 2>/dev/null || missing+=(python3-dbfread)
if [ ${#missing[@]} -gt 0 ]; then
    echo "=== bench-tervix: installing ${missing[*]}" >&2
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq >&2
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >&2
fi

mkdir -p "${build_dir}"
if [ -n "${BENCH_TERVIX:-}" ]; then
    tervix="$(realpath "${BENCH_TERVIX}")"
else
    echo "=== bench-tervix: configure and build tervix (Release)" >&2
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    if ! { cmake -S . -B "${build_dir}" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
        -DORLDAPI_BUILD_TESTS=OFF -DORLDAPI_BUILD_EXAMPLES=OFF &&
        cmake --build "${build_dir}" --target tervix -j "${jobs}"; } >"${build_dir}/build.log" 2>&1; then
        cat "${build_dir}/build.log" >&2
        exit 1
    fi
    tervix="${build_dir}/tools/tervix/tervix"
fi

results="${build_dir}/results.csv"
work="${build_dir}/work"
mkdir -p "${work}"
echo "kind,name,size,language,best_seconds,runs,answer" >"${results}"
set +e

rows=()
for name in "${algorithms[@]}"; do
    [[ "${name}" =~ ${filter} ]] || continue
    size="${bench_size[${name}]}"
    read -r -a size_args <<<"${size}"  # the size may be two arguments
    row="${name}|${size}"
    answers=()
    for language in tervix lua python; do
        echo "=== bench-tervix: ${name} ${size} in ${language}" >&2
        case "${language}" in
            tervix) command=("${tervix}" run "${bench_dir}/${name}.tvx" -- "${size_args[@]}") ;;
            lua) command=("${lua}" "${bench_dir}/${name}.lua" "${size_args[@]}") ;;
            python) command=("${python}" "${bench_dir}/${name}.py" "${size_args[@]}") ;;
        esac
        seconds="$(best_time "${runs}" "${work}/out" "${work}/err" "${command[@]}")"
        answer="$(answer_of "${work}/out" | tr '\n,' '  ' | sed 's/ *$//')"
        if [ "${seconds}" = failed ]; then
            echo "    failed: $(head -c 400 "${work}/err")" >&2
            answer="failed"
        fi
        answers+=("${answer}")
        row+="|${seconds}"
        echo "run,${name},${size},${language},${seconds},${runs},${answer}" >>"${results}"
    done
    agree=yes
    [ "${answers[0]}" = "${answers[1]}" ] && [ "${answers[1]}" = "${answers[2]}" ] || agree=no
    rows+=("${row}|${agree}|${answers[0]}|${answers[1]}|${answers[2]}")
done

# Compile time: `tervix check` of generated programs of 10,000 and 100,000 lines. These runs
# are short (tens of milliseconds for the small one), so they take the best of at least ten,
# the two sizes taking turns so that both see the same load on the machine.
check_runs=$((runs > 10 ? runs : 10))
declare -A check_best=()
for lines in 10000 100000; do
    generate_program "${lines}" "${work}/generated_${lines}.tvx"
done
echo "=== bench-tervix: tervix check of 10,000 and 100,000 lines, ${check_runs} times each" >&2
for ((run = 0; run < check_runs; run++)); do
    for lines in 10000 100000; do
        [ "${check_best[${lines}]:-}" = failed ] && continue
        seconds="$(best_time 1 "${work}/out" "${work}/err" "${tervix}" check \
            "${work}/generated_${lines}.tvx")"
        if [ "${seconds}" = failed ]; then
            echo "    failed: $(head -c 400 "${work}/err") $(head -c 400 "${work}/out")" >&2
            check_best[${lines}]=failed
        elif [ -z "${check_best[${lines}]:-}" ] ||
            awk -v s="${seconds}" -v b="${check_best[${lines}]}" 'BEGIN { exit !(s < b) }'; then
            check_best[${lines}]="${seconds}"
        fi
    done
done
# The interpreter lock: the same work by two threads at once and by one thread twice, taking
# turns like the compile-time runs (best of at least five each).
threads_size=20000000
thread_runs=$((runs > 5 ? runs : 5))
declare -A thread_best=()
echo "=== bench-tervix: threads ${threads_size}, one thread twice and two threads once, ${thread_runs} times each" >&2
for ((run = 0; run < thread_runs; run++)); do
    for mode in one two; do
        [ "${thread_best[${mode}]:-}" = failed ] && continue
        seconds="$(best_time 1 "${work}/out" "${work}/err" "${tervix}" run \
            "${bench_dir}/threads.tvx" -- "${mode}" "${threads_size}")"
        answer="$(answer_of "${work}/out")"
        if [ "${seconds}" = failed ] || [ "${answer}" != "$((threads_size * 923000 / 1000))" ]; then
            echo "    failed: $(head -c 400 "${work}/err") answer '${answer}'" >&2
            thread_best[${mode}]=failed
        elif [ -z "${thread_best[${mode}]:-}" ] ||
            awk -v s="${seconds}" -v b="${thread_best[${mode}]}" 'BEGIN { exit !(s < b) }'; then
            thread_best[${mode}]="${seconds}"
        fi
    done
done
for mode in one two; do
    echo "threads,${mode},${threads_size},tervix,${thread_best[${mode}]},${thread_runs}," >>"${results}"
done

# Reading a table: table_make.tvx writes the file once (not timed), then the Tervix reader
# and dbfread read it in turns like the runs above (best of RUNS each) and must agree on the
# sum of QTY with the maker.
table_size=1000000
table_file="${build_dir}/table_${table_size}.dbf"
declare -A table_best=()
table_made=""
if [[ table =~ ${filter} ]]; then
    echo "=== bench-tervix: table of ${table_size} records, written once" >&2
    rm -f "${table_file}"
    if "${tervix}" run "${bench_dir}/table_make.tvx" -- "${table_size}" "${table_file}" \
        >"${work}/out" 2>"${work}/err"; then
        table_made="$(answer_of "${work}/out")"
    fi
    if [ -z "${table_made}" ]; then
        echo "    failed: $(head -c 400 "${work}/err")" >&2
        table_best=([tervix]=failed [dbfread]=failed)
    fi
    echo "=== bench-tervix: reading it with dbSkip() and with dbfread, ${runs} times each" >&2
    for ((run = 0; run < runs; run++)); do
        for reader in tervix dbfread; do
            [ "${table_best[${reader}]:-}" = failed ] && continue
            case "${reader}" in
                tervix) command=("${tervix}" run "${bench_dir}/table_read.tvx" -- "${table_file}") ;;
                dbfread) command=("${python}" "${bench_dir}/table_read.py" "${table_file}") ;;
            esac
            seconds="$(best_time 1 "${work}/out" "${work}/err" "${command[@]}")"
            answer="$(answer_of "${work}/out")"
            if [ "${seconds}" = failed ] || [ "${answer}" != "${table_made}" ]; then
                echo "    failed: $(head -c 400 "${work}/err") answer '${answer}'," \
                    "the maker's '${table_made}'" >&2
                table_best[${reader}]=failed
            elif [ -z "${table_best[${reader}]:-}" ] ||
                awk -v s="${seconds}" -v b="${table_best[${reader}]}" 'BEGIN { exit !(s < b) }'; then
                table_best[${reader}]="${seconds}"
            fi
        done
    done
    for reader in tervix dbfread; do
        echo "table,read,${table_size},${reader},${table_best[${reader}]},${runs},${table_made}" >>"${results}"
    done
fi

compile_rows=()
for lines in 10000 100000; do
    compile_rows+=("${lines}|${check_best[${lines}]}")
    echo "check,generated,${lines},tervix,${check_best[${lines}]},${check_runs}," >>"${results}"
done

printf '%s\n' "${rows[@]}" "--" "${compile_rows[@]}" |
    awk -F'|' -v runs="${runs}" -v filter="${filter}" -v t1="${thread_best[one]}" \
        -v t2="${thread_best[two]}" '
    function num(s) { return s != "failed" && s != "" }
    function seconds(s) { return num(s) ? s " s" : "failed" }
    BEGIN { compile = 0 }
    $0 == "--" { compile = 1; next }
    !compile {
        name = $1; size = $2; tv = $3; lu = $4; py = $5; agree = $6
        line = sprintf("%-8s %-12s %9s %9s %9s", name, size, tv, lu, py)
        if (num(tv) && num(lu) && num(py) && agree == "yes") {
            rl = tv / lu; rp = tv / py
            line = line sprintf(" %11.2f %13.2f", rl, rp)
            logl += log(rl); logp += log(rp); n++
            if (rp >= 1) slower = slower " " name
        } else {
            line = line sprintf(" %11s %13s", "-", "-")
            if (agree != "yes" && num(tv) && num(lu) && num(py))
                line = line "   ANSWERS DIFFER: " $7 " / " $8 " / " $9
            incomplete = incomplete " " name
        }
        rows[++count] = line
        next
    }
    { clines[$1] = $2 }
    END {
        printf "Tervix runtime speed: best of %d runs, wall-clock seconds per process\n\n", runs
        printf "%-8s %-12s %9s %9s %9s %11s %13s\n", "algo", "size", "Tervix", "Lua", "Python",
            "Tervix/Lua", "Tervix/Python"
        for (i = 1; i <= count; i++) print rows[i]
        if (n > 0) {
            gl = exp(logl / n); gp = exp(logp / n)
            printf "%-8s %-12s %9s %9s %9s %11.2f %13.2f\n", "geomean", "", "", "", "", gl, gp
        }
        print ""
        if (filter != ".")
            print "BENCH_FILTER=" filter ": the targets below count only the algorithms run"
        if (incomplete != "")
            print "not measured (failed, or the answers differ):" incomplete
        if (incomplete == "" && slower == "")
            print "target faster than Python on every algorithm: met"
        else
            print "target faster than Python on every algorithm: NOT met" \
                (slower != "" ? " (slower:" slower ")" : "") \
                (incomplete != "" ? " (unmeasured:" incomplete ")" : "")
        if (n > 0 && incomplete == "")
            printf "target within 2x of Lua on the geometric mean: %s (%.2f)\n",
                (gl <= 2 ? "met" : "NOT met"), gl
        else
            print "target within 2x of Lua on the geometric mean: NOT met (not every algorithm measured)"
        small = clines[10000]; large = clines[100000]
        printf "\ncompile time (tervix check): 10,000 lines %s, 100,000 lines %s", seconds(small),
            seconds(large)
        if (num(small) && num(large) && small > 0) {
            ratio = large / small
            printf ", ratio %.2f\ntarget compile time grows linearly (ratio at most 12): %s\n",
                ratio, (ratio <= 12 ? "met" : "NOT met")
        } else
            print "\ntarget compile time grows linearly (ratio at most 12): NOT met (check failed)"
        printf "\nthreads: one thread twice %s, two threads once each %s", seconds(t1), seconds(t2)
        if (num(t1) && num(t2) && t1 > 0) {
            printf ", ratio %.2f\ntarget two threads cost about one doing twice the work (ratio at most 1.2): %s\n",
                t2 / t1, (t2 / t1 <= 1.2 ? "met" : "NOT met")
        } else
            print "\ntarget two threads cost about one doing twice the work (ratio at most 1.2): NOT met (run failed)"
    }'
if [[ table =~ ${filter} ]]; then
    awk -v tv="${table_best[tervix]}" -v py="${table_best[dbfread]}" -v size="${table_size}" '
        function num(s) { return s != "failed" && s != "" }
        function seconds(s) { return num(s) ? s " s" : "failed" }
        BEGIN {
            printf "\ntable read (%d records, dbSkip() and a numeric field): Tervix %s, dbfread %s",
                size, seconds(tv), seconds(py)
            if (num(tv) && num(py) && py > 0)
                printf ", ratio %.2f\ntarget faster than dbfread (ratio below 1): %s\n", tv / py,
                    (tv < py ? "met" : "NOT met")
            else
                print "\ntarget faster than dbfread (ratio below 1): NOT met (run failed or sums differ)"
        }'
fi
echo "raw numbers: ${results}" >&2
