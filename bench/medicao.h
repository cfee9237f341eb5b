#pragma once
// What every benchmark measures with: a monotonic clock in microseconds, the median and
// spread of several runs, the machine's load at the time, and the table rows that
// bench/correr-todos.sh gathers. Nothing here comes from the code under test.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace bench
{

// Microseconds on the monotonic clock.
inline double agoraUs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

struct Serie {
    std::vector<double> v;
    void operator<<(double x) { v.push_back(x); }
    bool vazia() const { return v.empty(); }
    double mediana() const
    {
        if (v.empty())
            return 0;
        std::vector<double> o = v;
        std::sort(o.begin(), o.end());
        const size_t n = o.size();
        return n % 2 ? o[n / 2] : (o[n / 2 - 1] + o[n / 2]) / 2;
    }
    double minimo() const { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
    double maximo() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
    // "1.23 (1.10–1.40, n=7)"
    std::string texto(const char* formato = "%.2f") const
    {
        char a[32], b[32], c[32], r[128];
        std::snprintf(a, sizeof a, formato, mediana());
        std::snprintf(b, sizeof b, formato, minimo());
        std::snprintf(c, sizeof c, formato, maximo());
        std::snprintf(r, sizeof r, "%s (%s–%s, n=%zu)", a, b, c, v.size());
        return r;
    }
};

// The ratio of two series taken in turns: the median of the per-round ratios, so that a
// change in the machine's load between rounds weighs on both sides alike.
inline Serie razoes(const Serie& medido, const Serie& referencia)
{
    Serie r;
    for (size_t i = 0; i < std::min(medido.v.size(), referencia.v.size()); ++i)
        if (referencia.v[i] > 0)
            r << medido.v[i] / referencia.v[i];
    return r;
}

// The 1-, 5- and 15-minute load averages, as /proc/loadavg has them.
inline std::string carga()
{
    char linha[128] = "?";
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(linha, sizeof linha, f))
            linha[0] = 0;
        std::fclose(f);
    }
    std::string s(linha);
    const size_t fim = s.find(' ', s.find(' ', s.find(' ') + 1) + 1);
    return s.substr(0, fim);
}

inline void imprimirCarga(const char* quando)
{
    std::printf("carga da máquina %s: %s\n", quando, carga().c_str());
    std::fflush(stdout);
}

// One row of the runner's table, on a line of its own:
//   TABELA|figure|reference|now|goal|verdict
// A row whose measurement failed says so in `agora` and "não medido" in its verdict.
inline void linhaTabela(const std::string& figura, const std::string& referencia,
                        const std::string& agora, const std::string& meta,
                        const std::string& situacao)
{
    std::printf("TABELA|%s|%s|%s|%s|%s\n", figura.c_str(), referencia.c_str(), agora.c_str(),
                meta.c_str(), situacao.c_str());
    std::fflush(stdout);
}

// "met" for a ratio that must stay at or under `meta`.
inline std::string situacaoAte(double valor, double meta)
{
    return valor <= meta ? "cumprida" : "não cumprida";
}

inline std::string formatar(const char* formato, double x)
{
    char r[64];
    std::snprintf(r, sizeof r, formato, x);
    return r;
}

} // namespace bench
