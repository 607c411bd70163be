// Reading variable records: record arrays (STRINGARRAYTODBGVARARRAY) and the one record list
// text of privates and publics, at several counts and value lengths. The cost should grow
// with the total length of the records, and only linearly.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_session.h"
#include "orldapi/variables/records.h"
#include "sample_data.h"

namespace orl::bench {
namespace {

// count records of character variables whose values are valueLength characters long.
Value recordTexts(long count, long valueLength) {
    Value records = Value::newArray(static_cast<std::size_t>(count));
    const std::string value(static_cast<std::size_t>(valueLength), 'x');
    for (long i = 1; i <= count; ++i)
        records.set(static_cast<std::size_t>(i),
                    recordText(i, "c" + std::to_string(i), "C", value));
    return records;
}

long totalLength(const Value& records) {
    long total = 0;
    for (const Value& record : records.asArray()->items())
        total += static_cast<long>(record.asString().size());
    return total;
}

void BM_ReadRecordArray(benchmark::State& state) {
    BenchSession bench;
    const Value records = recordTexts(state.range(0), state.range(1));
    const Value count = static_cast<double>(records.len());
    for (auto _ : state) benchmark::DoNotOptimize(STRINGARRAYTODBGVARARRAY(records, count, 1));
    state.SetBytesProcessed(static_cast<long>(state.iterations()) * totalLength(records));
}

// The privates as the kernel gives them: all records in one text.
void BM_ReadPrivateText(benchmark::State& state) {
    BenchSession bench;
    const Value records = recordTexts(state.range(0), state.range(1));
    for (const Value& record : records.asArray()->items())
        bench.kernel->privateText += record.asString() + " ";
    for (auto _ : state) benchmark::DoNotOptimize(bench.session->getPrivateVariables());
    state.SetBytesProcessed(static_cast<long>(state.iterations()) *
                            static_cast<long>(bench.kernel->privateText.size()));
}

// {record count, value length}: the count grows at a short length, then the length grows.
void sizes(benchmark::internal::Benchmark* b) {
    b->Args({1000, 8})
        ->Args({10000, 8})
        ->Args({100000, 8})
        ->Args({10000, 100})
        ->Args({10000, 1000});
}

BENCHMARK(BM_ReadRecordArray)->Apply(sizes)->Apply(reportFastest);
BENCHMARK(BM_ReadPrivateText)->Apply(sizes)->Apply(reportFastest);

}  // namespace
}  // namespace orl::bench
