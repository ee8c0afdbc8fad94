// Speed of the platform services the start-up and the update swap lean on: one process count (the swap polls
// it every 10 ms for up to 10 s), the authenticity check of a 16 MB executable, and protecting a secret.
#include "platform/code_signature.h"
#include "platform/data_protection.h"
#include "platform/process_list.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A private folder for the bench's files and its per-user key, removed at exit.
struct Workspace {
    fs::path dir;
    Workspace() {
        char tmpl[] = "/tmp/orlamo-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    }
    ~Workspace() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Workspace& Work() {
    static Workspace w;
    return w;
}

void BM_CountProcesses(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(orlamo::platform::CountProcesses("orlamo.exe"));
}
BENCHMARK(BM_CountProcesses)->Unit(benchmark::kMicrosecond);

void BM_VerifySigned16MB(benchmark::State& state) {
    const fs::path file = Work().dir / "big.exe";
    const fs::path keyFile = Work().dir / "key.pem";
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    BIO* priv = BIO_new_file(keyFile.c_str(), "w");
    PEM_write_bio_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr);
    BIO_free(priv);
    BIO* pub = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(pub, key);
    char* data = nullptr;
    long len = BIO_get_mem_data(pub, &data);
    const std::string publicPem(data, static_cast<size_t>(len));
    BIO_free(pub);
    EVP_PKEY_free(key);
    {
        std::ofstream out(file, std::ios::binary);
        std::string block(1 << 20, '\x5A');
        for (int i = 0; i < 16; ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    if (!orlamo::platform::SignFile(file.string(), keyFile.string(), "1")) {
        state.SkipWithError("signing failed");
        return;
    }
    for (auto _ : state) {
        if (!orlamo::platform::VerifySignedFile(file.string(), publicPem, "0")) state.SkipWithError("not verified");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (16 << 20));
}
BENCHMARK(BM_VerifySigned16MB)->Unit(benchmark::kMillisecond);

void BM_ProtectAndUnprotect(benchmark::State& state) {
    Work();
    const std::string secret = "12345;67890;secret";
    for (auto _ : state) {
        std::string stored = orlamo::platform::Protect(secret);
        benchmark::DoNotOptimize(orlamo::platform::Unprotect(stored));
    }
}
BENCHMARK(BM_ProtectAndUnprotect)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
