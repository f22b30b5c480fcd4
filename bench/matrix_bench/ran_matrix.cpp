// The matrix RAN(IDENTITY(n)) gives in a fresh session, for numpy to read: the C library's
// rand() from the start-up seed 12345, each value scaled by 2^-31 and rounded to a 4-byte
// real, n * n of them in storage order (by columns), written as 8-byte reals to the file named.
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const long n = std::atol(argv[1]);
    std::srand(12345);
    std::vector<double> a(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (double& v : a) v = static_cast<float>(static_cast<double>(std::rand()) * 0x1p-31);
    std::FILE* f = std::fopen(argv[2], "wb");
    if (f == nullptr || std::fwrite(a.data(), sizeof(double), a.size(), f) != a.size() || std::fclose(f) != 0) return 1;
    return 0;
}
