// The suite's two parameters: every TEST_P(Conformance, ...) runs once per kernel.
#include "conformance_fixture.h"

namespace orl::test {

INSTANTIATE_TEST_SUITE_P(Kernels, Conformance,
                         ::testing::Values(KernelKind::Scripted, KernelKind::Process), kernelName);

}  // namespace orl::test
