// Start-up of the game with no display (SDL's dummy video and audio drivers), the game run as a child
// process in the project's folder on the bundled data, with a home of its own (made once and run once
// first, so that the runs measured find their settings as a normal start does). The child inherits the
// benchmark's processor affinity: pinned, it runs on the same core. Every run leaves the logo movie out
// (-PlayMovie=0): it plays for its own length, seconds of pictures that say nothing of the start, and
// would fill the stretch of front-end frames; a build whose options name no movie would otherwise be
// compared with the movie's length.
//
//   OneFrameRun: the game started for one frame, from the start of the process to its exit (shutdown
//     included); the time is wall time. Counters: cpu_s, the child's processor time (user and system,
//     all its threads), and peak_MB, its largest resident set.
//   EmptyFrameCpu: the processor time of one frame of the front end with nothing loaded: the game runs
//     on, and once its device is open (its start-up line) and a settling time has passed, the run time of
//     all its threads (/proc/<pid>/task/*/schedstat) is read at the start and the end of a stretch of
//     wall time, whose frames the pacer holds at 60 a second; then it is stopped (SIGTERM: the normal
//     shutdown). The time column is that processor time per frame. The pacer's wait is left out: its
//     yields, which count as processor time on a core of their own, sleep instead in the child
//     (bench/support/YieldAsSleep.cpp, preloaded).
//
// The game is the one built beside the benchmark. VYK_STARTUP_GAMES names other programs instead,
// separated by ':', to compare builds in one run: each case then runs once for each, numbered in that
// order (OneFrameRun/0, OneFrameRun/1...), and scripts/bench interleaves them.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The stretch of frames EmptyFrameCpu measures, after the device opened and the settling time.
constexpr double kSettleSeconds = 0.5;
constexpr double kMeasureSeconds = 2.0;
constexpr double kFramesPerSecond = 60.0;

struct ChildRun {
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;
    double peakMegabytes = 0.0;
    // EmptyFrameCpu: the processor seconds of the measured stretch and its wall seconds.
    double stretchCpuSeconds = 0.0;
    double stretchSeconds = 0.0;
    bool ok = false;
};

const std::vector<std::string>& Games()
{
    static const std::vector<std::string> games = [] {
        std::vector<std::string> named;
        const char* list = std::getenv("VYK_STARTUP_GAMES");
        for (const char* at = list ? list : ""; *at;) {
            const char* end = std::strchr(at, ':');
            const size_t length = end ? size_t(end - at) : std::strlen(at);
            if (length > 0)
                named.emplace_back(at, length);
            at += end ? length + 1 : length;
        }
        if (named.empty())
            named.emplace_back(VYK_STARTUP_GAME);
        return named;
    }();
    return games;
}

// The run time of all the process's threads so far, in seconds.
double ThreadTime(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (!folder)
        return 0.0;
    double seconds = 0.0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        if (FILE* file = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r")) {
            unsigned long long nanoseconds = 0;
            if (std::fscanf(file, "%llu", &nanoseconds) == 1)
                seconds += double(nanoseconds) * 1e-9;
            std::fclose(file);
        }
    }
    closedir(folder);
    return seconds;
}

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads what the child wrote to its standard error until the text appears; false when it ends first or
// takes longer than the seconds given.
bool WaitForText(int from, const char* text, double seconds)
{
    std::string seen;
    const auto start = Clock::now();
    while (seen.find(text) == std::string::npos) {
        const double left = seconds - Since(start);
        pollfd wait = {from, POLLIN, 0};
        if (left <= 0.0 || poll(&wait, 1, int(left * 1000.0) + 1) <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        seen.append(buffer, size_t(got));
    }
    return true;
}

// Runs the game for the frames given; with measureFrames, it runs on until a stretch of frames after its
// start-up is measured and is then stopped.
ChildRun Run(const std::string& game, const std::string& home, int frames, bool measureFrames)
{
    const std::string limit = "-FrameLimit=" + std::to_string(frames);
    const std::string noMovie = "-PlayMovie=0";
    std::vector<std::string> environment = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + home,
                                            "XDG_CONFIG_HOME=" + home + "/config", "XDG_DATA_HOME=" + home + "/data",
                                            "XDG_RUNTIME_DIR=" + home, "PATH=/usr/bin:/bin"};
    if (measureFrames)
        environment.push_back(std::string("LD_PRELOAD=") + VYK_YIELD_AS_SLEEP);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* const argv[] = {const_cast<char*>(game.c_str()), const_cast<char*>(limit.c_str()),
                          const_cast<char*>(noMovie.c_str()), nullptr};

    ChildRun run;
    int errors[2];
    if (pipe(errors) != 0)
        return run;
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child < 0)
        return run;
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(errors[1], 2);
        close(errors[0]);
        if (chdir(VYK_SOURCE_DIR) == 0)
            execve(game.c_str(), argv, envp.data());
        _exit(127);
    }
    close(errors[1]);
    if (measureFrames) {
        bool measured = WaitForText(errors[0], "PcFrameDevice::Open:", 30.0);
        if (measured) {
            std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
            const auto first = Clock::now();
            const double before = ThreadTime(child);
            std::this_thread::sleep_for(std::chrono::duration<double>(kMeasureSeconds));
            run.stretchCpuSeconds = ThreadTime(child) - before;
            run.stretchSeconds = Since(first);
        }
        kill(child, SIGTERM);
        if (!measured)
            run.stretchSeconds = 0.0;
    }
    // What else the child writes is read and dropped, so that it never waits on a full pipe.
    char drain[4096];
    while (read(errors[0], drain, sizeof drain) > 0) {
    }
    close(errors[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return run;
    run.wallSeconds = Since(start);
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && (!measureFrames || run.stretchSeconds > 0.0);
    return run;
}

// The home of every run, made and run in once by each game.
const std::string& Home()
{
    static const std::string home = [] {
        char pattern[] = "/tmp/bench_startup.XXXXXX";
        const char* made = mkdtemp(pattern);
        std::string folder = made ? made : "";
        for (const std::string& game : Games()) {
            if (!folder.empty())
                Run(game, folder, 1, false);
        }
        return folder;
    }();
    return home;
}

void EachGame(benchmark::internal::Benchmark* benchmark)
{
    for (size_t game = 0; game < Games().size(); ++game)
        benchmark->Arg(int64_t(game));
}

void OneFrameRun(benchmark::State& state)
{
    if (Home().empty()) {
        state.SkipWithError("no home folder for the game");
        return;
    }
    double cpu = 0.0, peak = 0.0;
    for (auto _ : state) {
        const ChildRun run = Run(Games()[size_t(state.range(0))], Home(), 1, false);
        if (!run.ok) {
            state.SkipWithError("the game did not run and end with code 0");
            return;
        }
        state.SetIterationTime(run.wallSeconds);
        cpu += run.cpuSeconds;
        peak += run.peakMegabytes;
    }
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["peak_MB"] = benchmark::Counter(peak, benchmark::Counter::kAvgIterations);
}
BENCHMARK(OneFrameRun)->Apply(EachGame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void EmptyFrameCpu(benchmark::State& state)
{
    if (Home().empty()) {
        state.SkipWithError("no home folder for the game");
        return;
    }
    // Frames enough that the game is still running when the stretch ends.
    const int frames = int((kSettleSeconds + kMeasureSeconds + 30.0) * kFramesPerSecond);
    for (auto _ : state) {
        const ChildRun run = Run(Games()[size_t(state.range(0))], Home(), frames, true);
        if (!run.ok) {
            state.SkipWithError("the game did not run, open its device and end with code 0");
            return;
        }
        state.SetIterationTime(run.stretchCpuSeconds / (run.stretchSeconds * kFramesPerSecond));
    }
}
BENCHMARK(EmptyFrameCpu)->Apply(EachGame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
