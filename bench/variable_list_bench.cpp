// Variable lists: a refresh (nothing changed, everything changed) against a CLONE of the same
// system data, and look-up by name with findByName and findItem.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_session.h"
#include "orldapi/core/value_text.h"
#include "orldapi/items/variable_list.h"
#include "sample_data.h"

namespace orl::bench {
namespace {

// A session whose variable list holds n locals loaded from the kernel.
struct ListBench : BenchSession {
    explicit ListBench(std::size_t n) {
        kernel->varList = variableRecords(n);
        list = DBGVARIABLELIST().New(session);
        list->add("*", 1);
    }
    ~ListBench() { list->destroy(); }

    // The system data of every variable, as the refresh's snapshot holds it.
    Value sysData() const {
        Value data = Value::array();
        for (const VariablePtr& variable : list->getVariables())
            data.append(variable->getSysData());
        return data;
    }

    std::shared_ptr<DBGVariableList> list;
};

// Names of variables spread over the whole list, looked up in turn. Many names touch
// memory all over the list, as a front end's look-ups do; a few names measure the look-up
// itself, whatever the caches hold.
std::vector<Value> namesSpreadOver(std::size_t n, std::size_t count = 1024) {
    std::vector<Value> names;
    for (std::size_t i = 0; i < count; ++i)
        names.emplace_back("v" + numberToText(static_cast<double>(1 + (i * 7919) % n)));
    return names;
}

void perVariable(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<long>(state.iterations()) * state.range(0));
}

void refreshes(benchmark::State& state, NullKernel::Refresh mode) {
    ListBench bench(static_cast<std::size_t>(state.range(0)));
    bench.kernel->refreshMode = mode;
    for (auto _ : state) {
        Value changes;
        benchmark::DoNotOptimize(bench.list->refresh(changes));
    }
    perVariable(state);
}

void BM_RefreshUnchanged(benchmark::State& state) {
    refreshes(state, NullKernel::Refresh::Unchanged);
}

void BM_RefreshAllChanged(benchmark::State& state) {
    refreshes(state, NullKernel::Refresh::AllChanged);
}

void BM_CloneSysData(benchmark::State& state) {
    ListBench bench(static_cast<std::size_t>(state.range(0)));
    const Value data = bench.sysData();
    for (auto _ : state) benchmark::DoNotOptimize(CLONE(data));
    perVariable(state);
}

// How the list is looked up, and whether each look-up follows a change of the list (one
// variable replaced by a new one).
enum class Lookup { ByName, Item };

void lookUps(benchmark::State& state, Lookup lookup, std::vector<Value> names, bool changing) {
    const auto n = static_cast<std::size_t>(state.range(0));
    ListBench bench(n);
    std::size_t i = 0;
    for (auto _ : state) {
        if (changing) {
            const std::size_t position = 1 + (i * 31) % n;
            const VariablePtr old = bench.list->getVariable(position);
            bench.list->setItem(
                position, DBGVariable::createVar("N", bench.session, CLONE(old->getSysData())));
        }
        const Value& name = names[i++ % names.size()];
        benchmark::DoNotOptimize(lookup == Lookup::ByName ? bench.list->findByName(name)
                                                          : bench.list->findItem(name));
    }
}

std::size_t listLength(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0));
}

void BM_FindByName(benchmark::State& state) {
    lookUps(state, Lookup::ByName, namesSpreadOver(listLength(state)), false);
}

void BM_FindItem(benchmark::State& state) {
    lookUps(state, Lookup::Item, namesSpreadOver(listLength(state)), false);
}

void BM_FindItemFewNames(benchmark::State& state) {
    lookUps(state, Lookup::Item, namesSpreadOver(listLength(state), 8), false);
}

void BM_FindItemMissing(benchmark::State& state) {
    lookUps(state, Lookup::Item, {Value("noSuchVariable")}, false);
}

void BM_FindItemAfterChange(benchmark::State& state) {
    lookUps(state, Lookup::Item, namesSpreadOver(listLength(state)), true);
}

void BM_FindByNameAfterChange(benchmark::State& state) {
    lookUps(state, Lookup::ByName, namesSpreadOver(listLength(state)), true);
}

BENCHMARK(BM_RefreshUnchanged)->Arg(100)->Arg(1000)->Arg(10000)->Apply(reportFastest);
BENCHMARK(BM_RefreshAllChanged)->Arg(100)->Arg(1000)->Arg(10000)->Apply(reportFastest);
BENCHMARK(BM_CloneSysData)->Arg(100)->Arg(1000)->Arg(10000)->Apply(reportFastest);
BENCHMARK(BM_FindByName)->Arg(1000)->Arg(100000)->Apply(reportFastest);
BENCHMARK(BM_FindItem)->Arg(1000)->Arg(100000)->Apply(reportFastest);
BENCHMARK(BM_FindItemFewNames)->Arg(1000)->Arg(100000)->Apply(reportFastest);
BENCHMARK(BM_FindItemMissing)->Arg(1000)->Arg(100000)->Apply(reportFastest);
BENCHMARK(BM_FindByNameAfterChange)->Arg(1000)->Arg(100000)->Apply(reportFastest);
BENCHMARK(BM_FindItemAfterChange)->Arg(1000)->Arg(100000)->Apply(reportFastest);

}  // namespace
}  // namespace orl::bench
