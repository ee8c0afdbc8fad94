// The signature trailer: signing, checking against the maker's key, damage of every kind, and orlamo-sign.
#include "platform/code_signature.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <filesystem>

using namespace orlamo::platform;
using orlamo::testing::BinDir;
using orlamo::testing::FileFingerprint;
using orlamo::testing::Fingerprint;
using orlamo::testing::ReadFile;
using orlamo::testing::RunProgram;
using orlamo::testing::TempDir;
using orlamo::testing::TestPrivateKey;
using orlamo::testing::WriteFile;
namespace fs = std::filesystem;

namespace {

struct KeyPair {
    fs::path privatePem;
    std::string publicPem;
};

// A second Ed25519 key pair, written into `dir`.
KeyPair MakeOtherKey(const TempDir& dir) {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    KeyPair pair{dir / "other.key.pem", {}};
    BIO* priv = BIO_new_file(pair.privatePem.c_str(), "w");
    PEM_write_bio_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr);
    BIO_free(priv);
    BIO* pub = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(pub, key);
    char* data = nullptr;
    long len = BIO_get_mem_data(pub, &data);
    pair.publicPem.assign(data, static_cast<size_t>(len));
    BIO_free(pub);
    EVP_PKEY_free(key);
    return pair;
}

class CodeSignature : public ::testing::Test {
protected:
    void SetUp() override {
        if (TestPrivateKey().empty()) GTEST_SKIP() << "this build trusts a release key; no test key to sign with";
        original_ = ReadFile("/bin/true");
        exe_ = dir_ / "Orlamo.exe";
        fs::copy_file("/bin/true", exe_);
    }
    std::string Path() const { return exe_.string(); }

    TempDir dir_;
    fs::path exe_;
    std::string original_;
};

} // namespace

TEST_F(CodeSignature, SignedCopyOfARealExecutableVerifiesAndStillRuns) {
    std::string error;
    ASSERT_TRUE(SignFile(Path(), TestPrivateKey().string(), &error)) << error;
    EXPECT_TRUE(IsAuthentic(Path()));
    std::string signedBytes = ReadFile(exe_);
    ASSERT_EQ(signedBytes.size(), original_.size() + kSignatureTrailerSize);
    EXPECT_EQ(signedBytes.substr(0, original_.size()), original_);
    EXPECT_EQ(signedBytes.substr(signedBytes.size() - 8), kSignatureMagic);
    EXPECT_EQ(RunProgram(exe_, {}).exitCode, 0); // the loader ignores the trailer

    // Signing again replaces the trailer instead of stacking a second one.
    ASSERT_TRUE(SignFile(Path(), TestPrivateKey().string()));
    EXPECT_EQ(fs::file_size(exe_), original_.size() + kSignatureTrailerSize);
    EXPECT_TRUE(IsAuthentic(Path()));
}

TEST_F(CodeSignature, DamagedOrUnsignedFilesFail) {
    ASSERT_TRUE(SignFile(Path(), TestPrivateKey().string()));
    const std::string good = ReadFile(exe_);
    const size_t n = good.size();
    auto flip = [&](size_t at) {
        std::string s = good;
        s[at] = static_cast<char>(s[at] ^ 0x01);
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"first payload byte", flip(0)},
        {"middle payload byte", flip(n / 2)},
        {"last payload byte", flip(n - kSignatureTrailerSize - 1)},
        {"signature byte", flip(n - kSignatureTrailerSize + 10)},
        {"length field", flip(n - 16)},
        {"magic", flip(n - 1)},
        {"one byte cut off", good.substr(0, n - 1)},
        {"cut to less than a trailer", good.substr(n - kSignatureTrailerSize + 1)},
        {"bytes appended after the trailer", good + "x"},
        {"trailer without payload", good.substr(n - kSignatureTrailerSize)},
        {"unsigned", original_},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        WriteFile(exe_, c.bytes);
        EXPECT_FALSE(IsAuthentic(Path())) << c.what;
    }
    EXPECT_FALSE(IsAuthentic((dir_ / "missing.exe").string()));
    EXPECT_FALSE(IsAuthentic(dir_.path().string())); // a folder
}

TEST_F(CodeSignature, OnlyTheMakersKeyIsTrusted) {
    KeyPair other = MakeOtherKey(dir_);
    ASSERT_TRUE(SignFile(Path(), other.privatePem.string()));
    EXPECT_FALSE(IsAuthentic(Path()));
    EXPECT_TRUE(VerifySignedFile(Path(), other.publicPem));

    // Re-signed by the maker, the other key's signature is gone.
    ASSERT_TRUE(SignFile(Path(), TestPrivateKey().string()));
    EXPECT_TRUE(IsAuthentic(Path()));
    EXPECT_FALSE(VerifySignedFile(Path(), other.publicPem));

    EXPECT_FALSE(VerifySignedFile(Path(), ""));
    EXPECT_FALSE(VerifySignedFile(Path(), "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"));
}

TEST_F(CodeSignature, SigningRefusesWhatIsNotAnEd25519PrivateKey) {
    KeyPair other = MakeOtherKey(dir_);
    WriteFile(dir_ / "public.pem", other.publicPem);
    std::string error;
    for (const fs::path& key : {dir_ / "public.pem", dir_ / "missing.pem"}) {
        error.clear();
        EXPECT_FALSE(SignFile(Path(), key.string(), &error)) << key;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(FileFingerprint(exe_), Fingerprint(original_)) << "the file must stay as it was";
    }
    EXPECT_FALSE(SignFile((dir_ / "missing.exe").string(), TestPrivateKey().string(), &error));
}

TEST_F(CodeSignature, SigningTool) {
    fs::path tool = BinDir() / "orlamo-sign";
    EXPECT_EQ(RunProgram(tool, {}).exitCode, 2);
    EXPECT_EQ(RunProgram(tool, {TestPrivateKey().string()}).exitCode, 2);

    orlamo::testing::RunResult bad = RunProgram(tool, {(dir_ / "missing.pem").string(), Path()});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("missing.pem"), std::string::npos) << bad.err;
    EXPECT_EQ(FileFingerprint(exe_), Fingerprint(original_));

    orlamo::testing::RunResult ok = RunProgram(tool, {TestPrivateKey().string(), Path()});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_TRUE(IsAuthentic(Path()));
    EXPECT_EQ(RunProgram(tool, {TestPrivateKey().string(), Path()}).exitCode, 0);
    EXPECT_EQ(fs::file_size(exe_), original_.size() + kSignatureTrailerSize);
    EXPECT_TRUE(IsAuthentic(Path()));
}

TEST_F(CodeSignature, TrailerIsReadFromBytesAsTheFileCheckReadsIt) {
    ASSERT_TRUE(SignFile(Path(), TestPrivateKey().string()));
    const std::string signedBytes = ReadFile(exe_);
    const std::uint64_t size = signedBytes.size();
    const std::string_view tail = std::string_view(signedBytes).substr(size - kSignatureTrailerSize);
    const std::optional<SignatureTrailer> trailer = ReadSignatureTrailer(tail, size);
    ASSERT_TRUE(trailer);
    EXPECT_EQ(trailer->payloadSize, original_.size());
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(trailer->signature.data()), 64), tail.substr(0, 64));

    EXPECT_FALSE(ReadSignatureTrailer(tail, size + 1));       // the length names another payload
    EXPECT_FALSE(ReadSignatureTrailer(tail.substr(1), size)); // not a whole trailer
    EXPECT_FALSE(ReadSignatureTrailer(tail, kSignatureTrailerSize - 1));
    std::string otherMagic(tail);
    otherMagic.back() ^= 1;
    EXPECT_FALSE(ReadSignatureTrailer(otherMagic, size));
    // A bare trailer naming an empty payload is well formed (its signature is another matter).
    std::string bare(tail);
    for (int i = 64; i < 72; ++i)
        bare[i] = 0;
    EXPECT_TRUE(ReadSignatureTrailer(bare, kSignatureTrailerSize));
}
