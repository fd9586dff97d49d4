// One password hash at the stored round count, as sign-up and password changes pay it.
#include "core/auth/password.h"

#include <benchmark/benchmark.h>

namespace password_hash_bench {

void BM_HashPassword(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(auth::hashPassword(QStringLiteral("correct horse battery")));
}
BENCHMARK(BM_HashPassword)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VerifyPassword(benchmark::State &state)
{
    const QString stored = auth::hashPassword(QStringLiteral("correct horse battery"));
    for (auto _ : state)
        benchmark::DoNotOptimize(auth::verifyPassword(QStringLiteral("correct horse battery"), stored));
}
BENCHMARK(BM_VerifyPassword)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace password_hash_bench
