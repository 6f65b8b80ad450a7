#include "ProgramRun.h"

#include <cstdio>

#include "BenchProcess.h"

ProgramRun RunProgram(const std::filesystem::path& client)
{
    const Environment places = {{"XDG_CONFIG_HOME", (client / "config").string()},
                                {"TMPDIR", (client / "temp").string()}};
    const Child child = Run({BENCH_CHILD_PATH}, (client / "install").string(), places);
    ProgramRun run;
    int done = 0;
    std::sscanf(child.output.c_str(), "seconds=%lf done=%d", &run.seconds, &done);
    run.done = child.ok && done == 1;
    run.peakKiB = child.peakKiB;
    return run;
}
