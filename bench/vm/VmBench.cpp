// The virtual CPU's instruction rate on core instructions only. items_per_second is
// instructions per second; the target is at least 100 million in the default preset.

#include "game/vm/BaseAppVCPU.h"
#include "tools/scenario/ScenarioAssembler.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

// Game parameters in a plain array.
class ArrayParameters : public IGameParameterPort {
public:
    int32_t Get(uint32_t index) override { return index < kCount ? values[index] : 0; }
    void Set(uint32_t index, int32_t value) override {
        if (index < kCount) {
            values[index] = value;
        }
    }

    static constexpr uint32_t kCount = 16;
    int32_t values[kCount] = {};
};

// 18 instructions a round: 55,555 rounds with the set-up and the stop come to 999,993.
const char kLoop[] = R"(
    push imm:0
    pop param:0
loop:
    push param:1
    push imm:3
    mul
    push imm:7
    add
    push param:0
    xor
    push imm:1
    sub
    pop param:1
    push imm:1
    push param:0
    add
    pop param:0
    push imm:55555
    push param:0
    lt
    jnz loop
    stop
)";

void BM_VmArithmeticLoop(benchmark::State& state) {
    qztools::AssembleResult code = qztools::AssembleScenario(kLoop);
    if (!code.Ok()) {
        throw std::runtime_error(code.diagnostics[0].ToString());
    }
    ArrayParameters parameters;
    CBaseAppVCPU cpu;
    cpu.SetGameParameterPort(&parameters);
    cpu.SetCode(MakeVirtualCode("bench.bin", code.files[0].bytes.data(),
                                uint32_t(code.files[0].bytes.size())));
    uint64_t before = cpu.GetInstructionsExecuted();
    for (auto _ : state) {
        cpu.Jump(0);
        benchmark::DoNotOptimize(cpu.Run());
    }
    state.SetItemsProcessed(int64_t(cpu.GetInstructionsExecuted() - before));
    state.counters["instructions_per_run"] =
        double(cpu.GetInstructionsExecuted() - before) / double(state.iterations());
    benchmark::DoNotOptimize(parameters.values[1]);
}

BENCHMARK(BM_VmArithmeticLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
