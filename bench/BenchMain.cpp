// kiln-bench: the viewer's long operations on a generated 1,000,000-row report,
// each beside the bare SQL it needs.
#include "bench/FloorRatio.h"

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintFloorRatioSummary();
    benchmark::Shutdown();
    return 0;
}
