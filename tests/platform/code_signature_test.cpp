// The signature trailer: signing, checking against the maker's key, damage of every kind, the signed version
// against the program's own, files that are not regular files, and orlamo-sign.
#include "platform/code_signature.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace orlamo::platform;
using orlamo::testing::BinDir;
using orlamo::testing::FileFingerprint;
using orlamo::testing::Fingerprint;
using orlamo::testing::NewerVersion;
using orlamo::testing::ReadFile;
using orlamo::testing::RunProgram;
using orlamo::testing::TempDir;
using orlamo::testing::TestPrivateKey;
using orlamo::testing::WriteFile;
namespace fs = std::filesystem;

namespace {

// SignFile takes its key as a path and VerifySignedFile takes it as PEM text, so the private half
// is held as a file and the public half as a string.
struct KeyPair {
    fs::path privatePem;
    std::string publicPem;
};

// The PEM text of a key's public half.
std::string PublicPem(EVP_PKEY* key) {
    // A memory BIO collects the PEM text without a file on disk.
    BIO* pub = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(pub, key);
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, which is not zero-terminated. The string
    // therefore needs the length and has to copy the bytes before BIO_free releases them.
    long len = BIO_get_mem_data(pub, &data);
    std::string pem(data, static_cast<size_t>(len));
    BIO_free(pub);
    return pem;
}

// A second Ed25519 key pair, written into `dir`.
KeyPair MakeOtherKey(const TempDir& dir) {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    // PublicPem only reads the key, so the same key object can still be written out as the private
    // half below and is freed after that.
    KeyPair pair{dir / "other.key.pem", PublicPem(key)};
    BIO* priv = BIO_new_file(pair.privatePem.c_str(), "w");
    // With a null cipher the key is written unencrypted. SignFile has no parameter for a
    // passphrase, so an encrypted file would be of no use here.
    PEM_write_bio_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr);
    // Freeing the file BIO flushes and closes the file, which has to happen before SignFile opens
    // it by path.
    BIO_free(priv);
    EVP_PKEY_free(key);
    return pair;
}

// The build's throw-away private key (the caller frees it).
EVP_PKEY* ReadTestKey() {
    BIO* in = BIO_new_file(TestPrivateKey().c_str(), "r");
    EVP_PKEY* key = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
    // The parsed key has its own storage and stays valid after the BIO is gone.
    BIO_free(in);
    return key;
}

// The public half of the test key, as the program has it compiled in.
std::string MakerKeyPem() {
    // IsAuthentic needs only a path, but VerifiedVersion and VerifySignedFile want the key as an
    // argument. This gives them the matching one.
    EVP_PKEY* key = ReadTestKey();
    std::string pem = PublicPem(key);
    EVP_PKEY_free(key);
    return pem;
}

// The trailer releases carried before versions were signed, made with the test key: signature (64 bytes) ||
// payload length (8 bytes) || "ORLSIG01", the signature covering "ORLSIG01" || length || SHA-512(payload).
std::string EarlierTrailer(const std::string& payload) {
    // The length is little-endian: byte i is the size shifted right by 8 * i. A payload of 1000
    // bytes (0x3E8) gives E8 03 and six zero bytes. The 64-bit cast keeps the last shift, by 56,
    // defined where size_t is narrower.
    std::string length;
    for (int i = 0; i < 8; ++i)
        length += static_cast<char>(static_cast<std::uint64_t>(payload.size()) >> (8 * i));
    unsigned char digest[64];
    unsigned int digestLen = 0;
    EVP_Digest(payload.data(), payload.size(), digest, &digestLen, EVP_sha512(), nullptr);
    // The digest is appended with its explicit length because it may contain zero bytes.
    const std::string message = "ORLSIG01" + length + std::string(reinterpret_cast<char*>(digest), digestLen);
    EVP_PKEY* key = ReadTestKey();
    unsigned char signature[64];
    // On entry this is the room in the buffer; EVP_DigestSign replaces it with the bytes written,
    // 64 for Ed25519.
    size_t sigLen = sizeof signature;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 does its own hashing, so the digest type must be null and the message must go
    // through the one-shot EVP_DigestSign, not the update and final calls.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(ctx, signature, &sigLen, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return std::string(reinterpret_cast<char*>(signature), sigLen) + length + "ORLSIG01";
}

// Each test gets a fresh fixture: its own folder with an unsigned copy of a real executable, and
// the same bytes in memory as original_ to compare against after signing.
class CodeSignature : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here leaves SetUp at once and keeps the test body from running, so the tests
        // below may rely on a usable private key.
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

// Signing may only append: the old bytes stay as the prefix, the file grows by exactly one
// trailer, and the magic ends it. The version has to be a newer one, since IsAuthentic also
// compares it with the program's own.
TEST_F(CodeSignature, SignedCopyOfARealExecutableVerifiesAndStillRuns) {
    std::string error;
    ASSERT_TRUE(SignFile(Path(), TestPrivateKey().string(), NewerVersion(), &error)) << error;
    EXPECT_TRUE(IsAuthentic(Path()));
    std::string signedBytes = ReadFile(exe_);
    ASSERT_EQ(signedBytes.size(), original_.size() + kSignatureTrailerSize);
    EXPECT_EQ(signedBytes.substr(0, original_.size()), original_);
    EXPECT_EQ(signedBytes.substr(signedBytes.size() - 8), kSignatureMagic);
    EXPECT_EQ(RunProgram(exe_, {}).exitCode, 0); // the loader ignores the trailer

    // Signing again replaces the trailer instead of stacking a second one.
    ASSERT_TRUE(SignFile(Path(), TestPrivateKey().string(), NewerVersion()));
    EXPECT_EQ(fs::file_size(exe_), original_.size() + kSignatureTrailerSize);
    EXPECT_TRUE(IsAuthentic(Path()));
}

TEST_F(CodeSignature, DamagedOrUnsignedFilesFail) {
    ASSERT_TRUE(SignFile(Path(), TestPrivateKey().string(), NewerVersion()));
    const std::string good = ReadFile(exe_);
    const size_t n = good.size();
    // Flipping the lowest bit is certain to change the byte whatever its value and leaves the size
    // alone, so the size cannot give these cases away. Each call works on a new copy, so damage
    // does not add up.
    auto flip = [&](size_t at) {
        std::string s = good;
        s[at] = static_cast<char>(s[at] ^ 0x01);
        return s;
    };
    // The offsets follow the trailer's layout: signature, version, 8 length bytes, 8 magic bytes.
    // So n - 16 is the lowest length byte, n - 1 the last magic byte, and n -
    // kSignatureTrailerSize is where the signature starts, with the last payload byte just before
    // it.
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
    // A path that is missing or names a folder has to give a plain false, not an exception.
    EXPECT_FALSE(IsAuthentic((dir_ / "missing.exe").string()));
    EXPECT_FALSE(IsAuthentic(dir_.path().string())); // a folder
}

TEST_F(CodeSignature, OnlyTheMakersKeyIsTrusted) {
    KeyPair other = MakeOtherKey(dir_);
    ASSERT_TRUE(SignFile(Path(), other.privatePem.string(), NewerVersion()));
    EXPECT_FALSE(IsAuthentic(Path()));
    // The same file passes with the matching key, which shows that the refusal above comes from
    // the key and not from a broken signature.
    EXPECT_TRUE(VerifySignedFile(Path(), other.publicPem));

    // Re-signed by the maker, the other key's signature is gone.
    ASSERT_TRUE(SignFile(Path(), TestPrivateKey().string(), NewerVersion()));
    EXPECT_TRUE(IsAuthentic(Path()));
    EXPECT_FALSE(VerifySignedFile(Path(), other.publicPem));

    // Key text that is empty or does not parse counts as a failed check.
    EXPECT_FALSE(VerifySignedFile(Path(), ""));
    EXPECT_FALSE(VerifySignedFile(Path(), "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"));
}

// One key file is readable but holds only a public half, the other does not exist. Both must give
// a message and leave the target byte for byte as it was.
TEST_F(CodeSignature, SigningRefusesWhatIsNotAnEd25519PrivateKey) {
    KeyPair other = MakeOtherKey(dir_);
    WriteFile(dir_ / "public.pem", other.publicPem);
    std::string error;
    for (const fs::path& key : {dir_ / "public.pem", dir_ / "missing.pem"}) {
        // Cleared in each round, so that a message left by the first key cannot satisfy the check
        // for the second.
        error.clear();
        EXPECT_FALSE(SignFile(Path(), key.string(), NewerVersion(), &error)) << key;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(FileFingerprint(exe_), Fingerprint(original_)) << "the file must stay as it was";
    }
    // Here the key is good and the target is missing, so the failure has to come from the file to
    // be signed.
    EXPECT_FALSE(SignFile((dir_ / "missing.exe").string(), TestPrivateKey().string(), NewerVersion(), &error));
}

// The exit code tells the kinds of failure apart: 2 for an incomplete command line, 1 for a key or
// version that cannot be used, 0 for a signed file.
TEST_F(CodeSignature, SigningTool) {
    fs::path tool = BinDir() / "orlamo-sign";
    EXPECT_EQ(RunProgram(tool, {}).exitCode, 2);
    EXPECT_EQ(RunProgram(tool, {TestPrivateKey().string()}).exitCode, 2);
    // The option stands last, so its value is missing.
    EXPECT_EQ(RunProgram(tool, {TestPrivateKey().string(), Path(), "--version"}).exitCode, 2);

    orlamo::testing::RunResult bad = RunProgram(tool, {(dir_ / "missing.pem").string(), Path()});
    EXPECT_EQ(bad.exitCode, 1);
    // The message has to name the file at fault, and for a bad version the text that was given.
    EXPECT_NE(bad.err.find("missing.pem"), std::string::npos) << bad.err;
    EXPECT_EQ(FileFingerprint(exe_), Fingerprint(original_));
    bad = RunProgram(tool, {"--version", "21.x", TestPrivateKey().string(), Path()});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("21.x"), std::string::npos) << bad.err;
    EXPECT_EQ(FileFingerprint(exe_), Fingerprint(original_));

    // By default the tool signs its own source's version: a release, not an update for a program of that version.
    orlamo::testing::RunResult ok = RunProgram(tool, {TestPrivateKey().string(), Path()});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    // VerifiedVersion checks the signature and returns the signed version without asking whether
    // it is newer. That is why it succeeds here while IsAuthentic refuses the same file.
    EXPECT_EQ(VerifiedVersion(Path(), MakerKeyPem()), std::optional<std::string>(kProgVersion));
    EXPECT_FALSE(IsAuthentic(Path()));

    EXPECT_EQ(RunProgram(tool, {"--version", NewerVersion(), TestPrivateKey().string(), Path()}).exitCode, 0);
    EXPECT_EQ(fs::file_size(exe_), original_.size() + kSignatureTrailerSize);
    EXPECT_TRUE(IsAuthentic(Path()));
    // The option may also stand between the operands and carry its value after an equals sign.
    // Version 19 is older than the program, so only the version read back is checked.
    EXPECT_EQ(RunProgram(tool, {TestPrivateKey().string(), "--version=19", Path()}).exitCode, 0);
    EXPECT_EQ(VerifiedVersion(Path(), MakerKeyPem()), std::optional<std::string>("19"));
}

TEST_F(CodeSignature, OnlyAVersionNewerThanTheProgramIsAuthentic) {
    ASSERT_EQ(std::string(kProgVersion), "20"); // the cases below are written against it
    // Versions compare number by number and missing parts count as zero: 20.0.0 equals 20, and
    // 20.0.1 is above it. Compared as text, "100" would sort below "20" and "9.99" above it.
    struct Case {
        const char* version;
        bool authentic;
    } cases[] = {
        {"19", false},  {"9.99", false}, {"20", false}, {"20.0", false},  {"20.0.0", false}, // older or equal
        {"20.1", true}, {"21", true},    {"100", true}, {"20.0.1", true},                    // numbers, not text
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SignFile(Path(), TestPrivateKey().string(), c.version)) << c.version;
        // The version comes back as it was signed, not normalised: "20.0" stays "20.0".
        EXPECT_EQ(VerifiedVersion(Path(), MakerKeyPem()), std::optional<std::string>(c.version));
        EXPECT_EQ(IsAuthentic(Path()), c.authentic) << c.version;
    }
    // Checked against another running version, the same file passes or fails accordingly.
    ASSERT_TRUE(SignFile(Path(), TestPrivateKey().string(), "21"));
    // The third argument takes the place of the program's own version. 21 is above 20.9 and
    // passes, an equal version fails, and one that cannot be parsed fails too.
    EXPECT_TRUE(VerifySignedFile(Path(), MakerKeyPem(), "20.9"));
    EXPECT_FALSE(VerifySignedFile(Path(), MakerKeyPem(), "21"));
    EXPECT_FALSE(VerifySignedFile(Path(), MakerKeyPem(), "not a version"));

    std::string error;
    // The refused forms are an empty text, a dot at either end, a letter, nine parts, and a number
    // of ten digits.
    for (const char* version : {"", "21.", ".21", "21a", "1.2.3.4.5.6.7.8.9", "1234567890"}) {
        EXPECT_FALSE(SignFile(Path(), TestPrivateKey().string(), version, &error)) << version;
        EXPECT_NE(error.find("not a version"), std::string::npos) << error;
    }
}

TEST_F(CodeSignature, AlteredVersionAndTheEarlierTrailerAreRefused) {
    ASSERT_TRUE(SignFile(Path(), TestPrivateKey().string(), NewerVersion()));
    const std::string good = ReadFile(exe_);
    // The version field follows directly after the signature, which opens the trailer.
    const size_t versionAt = good.size() - kSignatureTrailerSize + kSignatureSize;
    // The version field rewritten after signing, as one replaying an old release as a new one would.
    for (const std::string& version : {std::string("99"), std::string("20"), NewerVersion() + ".0"}) {
        std::string altered = good;
        // Padding with zero bytes to the full field width keeps the later fields in place and
        // leaves nothing of the old version behind.
        altered.replace(versionAt, kSignedVersionSize, version + std::string(kSignedVersionSize - version.size(), 0));
        WriteFile(exe_, altered);
        const std::string tail = altered.substr(altered.size() - kSignatureTrailerSize);
        ASSERT_TRUE(ParseSignatureTrailer(tail, altered.size())) << "well-formed, only the signature fails";
        // Version 20 would fail IsAuthentic merely for not being newer. VerifiedVersion does not
        // look at that, so its refusal shows that the signature covers the version field.
        EXPECT_FALSE(VerifiedVersion(Path(), MakerKeyPem())) << version;
        EXPECT_FALSE(IsAuthentic(Path())) << version;
    }

    // A release signed with the earlier trailer (no version) by the maker's very key.
    WriteFile(exe_, original_ + EarlierTrailer(original_));
    EXPECT_FALSE(IsAuthentic(Path()));
    EXPECT_FALSE(VerifiedVersion(Path(), MakerKeyPem()));
}

TEST_F(CodeSignature, SpecialFilesFailAtOnceWithoutBeingRead) {
    ASSERT_TRUE(SignFile(Path(), TestPrivateKey().string(), NewerVersion()));
    // The link below points to this file, so its refusal there can only be due to the link itself.
    ASSERT_TRUE(IsAuthentic(Path()));
    const fs::path fifo = dir_ / "fifo.exe";
    // Opening a FIFO for reading normally blocks until a writer appears, so a check that opened it
    // carelessly would hang here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(exe_, dir_ / "link.exe");
    struct Case {
        const char* what;
        fs::path path;
    } cases[] = {
        {"FIFO without a writer", fifo},
        {"folder", dir_.path()},
        {"device", "/dev/zero"},
        {"symbolic link to a signed file", dir_ / "link.exe"},
    };
    for (const Case& c : cases) {
        // Checked on a thread: should the check wait on the FIFO, opening its other end releases it.
        auto check = std::async(std::launch::async, [&] { return IsAuthentic(c.path.string()); });
        const bool ended = check.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        // With a reader waiting, this open succeeds and the close gives that reader end of file,
        // so check.get() below can return. With no reader, O_NONBLOCK makes the open fail at once
        // instead of blocking the test as well.
        if (!ended) close(open(c.path.c_str(), O_WRONLY | O_NONBLOCK));
        EXPECT_TRUE(ended) << c.what << ": the check waited";
        EXPECT_FALSE(check.get()) << c.what;
    }
}

TEST(SignatureTrailer, FieldsAreReadOnlyFromAWellFormedTrailer) {
    // A trailer of a 1000-byte payload signed as `version` (the signature bytes are not looked at here).
    auto trailer = [](const std::string& version, const std::string& magic = kSignatureMagic,
                      std::uint64_t payload = 1000) {
        // The filler byte is a fixed value, so that the parsed signature can be recognised further
        // down.
        std::string t(kSignatureSize, '\x5A');
        t += version + std::string(kSignedVersionSize - version.size(), '\0');
        for (int i = 0; i < 8; ++i)
            t += static_cast<char>(payload >> (8 * i));
        return t + magic;
    };
    // The parser has to find the length field in agreement with the file: payload plus trailer
    // must equal the file size.
    const std::uint64_t fileSize = 1000 + kSignatureTrailerSize;
    std::optional<SignatureTrailer> parsed = ParseSignatureTrailer(trailer("20.1"), fileSize);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->version, "20.1");
    EXPECT_EQ(parsed->payloadSize, 1000u);
    EXPECT_EQ(parsed->signature[0], 0x5A);
    // Eight parts are still accepted, while the signing test above has nine refused.
    EXPECT_EQ(ParseSignatureTrailer(trailer("1.2.3.4.5.6.7.8"), fileSize)->version, "1.2.3.4.5.6.7.8");

    std::string afterPadding = trailer("21");
    afterPadding[kSignatureSize + 5] = '1'; // "21\0\0\0" + "1": a zero byte inside the field
    // Each row breaks one rule. In the length row the field says 999 while the file leaves room
    // for 1000. In the short-file row a payload of 0 would need a file of exactly one trailer, one
    // byte more than is given.
    struct Case {
        const char* what;
        std::string tail;
        std::uint64_t fileSize;
    } cases[] = {
        {"earlier magic", trailer("21", "ORLSIG01"), fileSize},
        {"no version", trailer(""), fileSize},
        {"bytes after the padding", afterPadding, fileSize},
        {"letters", trailer("21b"), fileSize},
        {"empty number", trailer("21..1"), fileSize},
        {"number of ten digits", trailer("1234567890"), fileSize},
        {"length not the file's", trailer("21", kSignatureMagic, 999), fileSize},
        {"file shorter than a trailer", trailer("21", kSignatureMagic, 0), kSignatureTrailerSize - 1},
        {"tail one byte short", trailer("21").substr(1), fileSize},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ParseSignatureTrailer(c.tail, c.fileSize)) << c.what;
}

// This test does not use the fixture, so it also runs in a build that trusts a release key, where
// TestPrivateKey() is empty and the fixture's tests are skipped.
TEST(SignatureTrailer, OnlyABuildWithAThrowAwayKeyIsUnofficial) {
    EXPECT_EQ(IsUnofficialBuild(), !TestPrivateKey().empty());
}
