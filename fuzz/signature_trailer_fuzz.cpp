// Fuzz target of the signature trailer. The first byte chooses the mode:
// - file: the rest is a whole file. ParseSignatureTrailer takes its last bytes; when it finds a trailer, the file
//   is written out and VerifySignedFile must refuse it (the fuzzer holds no key the check trusts), and so must it
//   when it finds none.
// - sign: the rest is a payload, signed with a key made at start-up. The signed file's trailer names the payload,
//   the file verifies, and changing any one byte of it (chosen by the input) makes it fail.
#include "platform/code_signature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace platform = orlamo::platform;

namespace {

constexpr std::string_view kVersion = "20.1";

struct Setup {
    std::string dir, privateKeyPath, publicKeyPem, otherPublicKeyPem;
};

std::string PublicPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* text = nullptr;
    const long len = BIO_get_mem_data(bio, &text);
    std::string pem(text, static_cast<std::size_t>(len));
    BIO_free(bio);
    return pem;
}

// Made once and kept to the end (the clean-up at exit still reads it).
const Setup& TheSetup() {
    static const Setup* const setup = [] {
        auto* made = new Setup;
        Setup& s = *made;
        char tmpl[] = "/tmp/orlamo-signature-fuzz.XXXXXX";
        if (!mkdtemp(tmpl)) std::abort();
        s.dir = tmpl;
        s.privateKeyPath = s.dir + "/key.pem";
        EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        EVP_PKEY* other = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        if (!key || !other) std::abort();
        BIO* out = BIO_new_file(s.privateKeyPath.c_str(), "w");
        PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
        BIO_free(out);
        s.publicKeyPem = PublicPem(key);
        s.otherPublicKeyPem = PublicPem(other);
        EVP_PKEY_free(key);
        EVP_PKEY_free(other);
        std::atexit([] {
            unlink((TheSetup().dir + "/file").c_str());
            unlink(TheSetup().privateKeyPath.c_str());
            rmdir(TheSetup().dir.c_str());
        });
        return made;
    }();
    return *setup;
}

std::string FilePath() {
    return TheSetup().dir + "/file";
}

void Write(std::string_view bytes) {
    std::ofstream(FilePath(), std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

std::string Read() {
    std::ifstream in(FilePath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<platform::SignatureTrailer> TrailerOf(std::string_view file) {
    const std::size_t n = std::min<std::size_t>(file.size(), platform::kSignatureTrailerSize);
    return platform::ParseSignatureTrailer(file.substr(file.size() - n), file.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Setup& setup = TheSetup();
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) == 0) {
        const std::optional<platform::SignatureTrailer> trailer = TrailerOf(bytes);
        if (trailer) {
            if (trailer->payloadSize + platform::kSignatureTrailerSize != bytes.size()) std::abort();
            if (bytes.substr(bytes.size() - 8) != platform::kSignatureMagic) std::abort();
            Write(bytes);
            if (platform::VerifiedVersion(FilePath(), setup.publicKeyPem)) std::abort();
        }
        return 0;
    }
    // Sign: a payload that already ends like a signed file keeps its "payload" and gets a new trailer.
    Write(bytes);
    const std::optional<platform::SignatureTrailer> before = TrailerOf(bytes);
    std::string error;
    if (!platform::SignFile(FilePath(), setup.privateKeyPath, kVersion, &error)) std::abort();
    const std::string signedFile = Read();
    const std::uint64_t payload = before ? before->payloadSize : bytes.size();
    if (signedFile.size() != payload + platform::kSignatureTrailerSize) std::abort();
    if (signedFile.substr(0, payload) != bytes.substr(0, payload)) std::abort();
    const std::optional<platform::SignatureTrailer> trailer = TrailerOf(signedFile);
    if (!trailer || trailer->payloadSize != payload) std::abort();
    if (trailer->version != kVersion || platform::VerifiedVersion(FilePath(), setup.publicKeyPem) != kVersion)
        std::abort();
    if (platform::VerifiedVersion(FilePath(), setup.otherPublicKeyPem)) std::abort();
    // Signing again changes nothing but the trailer (Ed25519 signs deterministically: nothing at all).
    if (!platform::SignFile(FilePath(), setup.privateKeyPath, kVersion, &error) || Read() != signedFile) std::abort();
    // One byte changed anywhere: refused.
    std::string damaged = signedFile;
    const std::size_t at = (size * 7919 + data[size - 1]) % damaged.size();
    damaged[at] = static_cast<char>(damaged[at] ^ (1 + data[size / 2] % 255));
    Write(damaged);
    if (platform::VerifiedVersion(FilePath(), setup.publicKeyPem)) std::abort();
    return 0;
}
