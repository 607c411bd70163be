// Array variables: one page of elements, fetched with getElements and through explode, from
// arrays of different lengths. A page should cost the same whatever the array's length.
#include <benchmark/benchmark.h>

#include "bench_session.h"
#include "orldapi/items/variable_list.h"
#include "orldapi/variables/array_variable.h"
#include "sample_data.h"

namespace orl::bench {
namespace {

constexpr long PAGE = 100;

// A session holding one array variable of the given length.
struct ArrayBench : BenchSession {
    explicit ArrayBench(long length) {
        kernel->arrayLength = length;
        array = DBGVariable::createVar("A", session, variableRecord(26, "aItems", "{...}", "A"));
    }
    // The last page of the array: the one furthest from its start.
    long lastPage() const { return kernel->arrayLength - PAGE + 1; }

    VariablePtr array;
};

void BM_GetElementsPage(benchmark::State& state) {
    ArrayBench bench(state.range(0));
    bench.array->setRange(bench.lastPage(), PAGE);
    for (auto _ : state) benchmark::DoNotOptimize(bench.array->getElements());
    state.SetItemsProcessed(static_cast<long>(state.iterations()) * PAGE);
}

void BM_ExplodePage(benchmark::State& state) {
    ArrayBench bench(state.range(0));
    for (auto _ : state) {
        const auto page = bench.array->explode(bench.lastPage(), PAGE);
        benchmark::DoNotOptimize(page->count());
        page->destroy();
    }
    state.SetItemsProcessed(static_cast<long>(state.iterations()) * PAGE);
}

// A refresh of the exploded page after the debuggee stopped again.
void BM_ExplodedPageRefresh(benchmark::State& state) {
    ArrayBench bench(state.range(0));
    const auto page = bench.array->explode(bench.lastPage(), PAGE);
    for (auto _ : state) {
        Value changes;
        benchmark::DoNotOptimize(page->refresh(changes));
    }
    page->destroy();
}

BENCHMARK(BM_GetElementsPage)->Arg(PAGE)->Arg(10000)->Arg(1000000)->Apply(reportFastest);
BENCHMARK(BM_ExplodePage)->Arg(PAGE)->Arg(10000)->Arg(1000000)->Apply(reportFastest);
BENCHMARK(BM_ExplodedPageRefresh)->Arg(PAGE)->Arg(10000)->Arg(1000000)->Apply(reportFastest);

}  // namespace
}  // namespace orl::bench
