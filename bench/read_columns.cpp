// Speed of READ on a text file of 10^6 rows of three columns ("%.6g", fixed seed) against a
// plain C++ loop that reads the file, splits it on blanks and converts with from_chars. The
// program runs whole, as a child process on the NONGRAPHICS screen (READ f X Y Z, EXIT): free
// format, FAST and FORMAT (*); a child that only starts and exits shows the start-up cost.
// The time of each is CPU time (user + system; the child's own for the program), which a
// busy machine disturbs far less than the wall clock; report the minimum of each.
// Built on request: cmake --build DIR --target benchmarks.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int rows = 1000000;

// The data file and the program's scripts, made once in a private directory.
struct Workspace {
    std::filesystem::path dir;
    std::filesystem::path data;
    std::string program;

    Workspace() {
        char templ[] = "/tmp/orvanda-read-bench.XXXXXX";
        if (::mkdtemp(templ) == nullptr) std::abort();
        dir = templ;
        data = dir / "columns.dat";
        std::mt19937_64 rng(12345);
        std::uniform_real_distribution<double> u(-1000.0, 1000.0);
        std::FILE* f = std::fopen(data.c_str(), "w");
        if (f == nullptr) std::abort();
        for (int i = 0; i < rows; ++i) std::fprintf(f, "%.6g %.6g %.6g\n", u(rng), u(rng) * 1e-3, u(rng) * 1e5);
        std::fclose(f);
        std::filesystem::create_directory(dir / "home");
        std::filesystem::create_directory(dir / "orvanda_dir");
        write_script("plain.in", "READ columns.dat x y z\nEXIT\n");
        write_script("fast.in", "X = [1:" + std::to_string(rows) + "]\nY = X\nZ = X\nREAD\\FAST columns.dat x y z\nEXIT\n");
        write_script("format.in", "READ\\FORMAT columns.dat (*) x y z\nEXIT\n");
        write_script("fast_setup.in", "X = [1:" + std::to_string(rows) + "]\nY = X\nZ = X\nEXIT\n");
        write_script("start.in", "EXIT\n");
        program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "orvanda").string();
    }
    ~Workspace() { std::filesystem::remove_all(dir); }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    void write_script(const char* name, const std::string& text) const {
        std::ofstream(dir / name) << text;
    }
};

Workspace& workspace() {
    static Workspace w;
    return w;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

double process_cpu() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs the program on one script in the workspace, waits for it and returns its CPU time.
double run_program(const char* script) {
    Workspace& w = workspace();
    const std::string home = "HOME=" + (w.dir / "home").string();
    const std::string odir = "ORVANDA_DIR=" + (w.dir / "orvanda_dir").string();
    const std::string path = std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin");
    std::vector<std::string> env = {home, odir, path, "KELVOR_TERMINAL_TYPE=NONGRAPHICS", "TERM=dumb",
                                    "USER=bench", "LANG=C", "LC_ALL=C"};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string input = (w.dir / script).string();
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, w.dir.c_str());
    std::string program = w.program;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void BM_PlainLoop(benchmark::State& state) {
    const Workspace& w = workspace();
    for (auto _ : state) {
        const double start = process_cpu();
        std::ifstream in(w.data, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<double> x, y, z;
        std::vector<double>* columns[3] = {&x, &y, &z};
        const char* p = text.data();
        const char* end = p + text.size();
        int column = 0;
        while (p < end) {
            while (p < end && (*p == ' ' || *p == '\n')) {
                if (*p == '\n') column = 0;
                ++p;
            }
            if (p >= end) break;
            double value = 0;
            const auto [next, ec] = std::from_chars(p, end, value);
            if (ec != std::errc()) std::abort();
            columns[column % 3]->push_back(value);
            ++column;
            p = next;
        }
        benchmark::DoNotOptimize(x.data());
        if (x.size() != rows || z.size() != rows) std::abort();
        state.SetIterationTime(process_cpu() - start);
    }
}

void program_benchmark(benchmark::State& state, const char* script) {
    workspace();
    for (auto _ : state) state.SetIterationTime(run_program(script));
}

void BM_ProgramStartOnly(benchmark::State& state) { program_benchmark(state, "start.in"); }
void BM_ProgramRead(benchmark::State& state) { program_benchmark(state, "plain.in"); }
void BM_ProgramReadFast(benchmark::State& state) { program_benchmark(state, "fast.in"); }
void BM_ProgramFastSetupOnly(benchmark::State& state) { program_benchmark(state, "fast_setup.in"); }
void BM_ProgramReadFormatList(benchmark::State& state) { program_benchmark(state, "format.in"); }

}  // namespace

#define READ_BENCH(fn)                                                                      \
    BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseManualTime() \
        ->ComputeStatistics("min", minimum)->ReportAggregatesOnly(true)

READ_BENCH(BM_PlainLoop);
READ_BENCH(BM_ProgramStartOnly);
READ_BENCH(BM_ProgramRead);
READ_BENCH(BM_ProgramReadFast);
READ_BENCH(BM_ProgramFastSetupOnly);
READ_BENCH(BM_ProgramReadFormatList);
