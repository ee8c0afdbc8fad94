// Signing and checking the signature trailer with OpenSSL 3.
#include "platform/code_signature.h"

#include "maker_key.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace orlamo::platform {

namespace {

// Signs files and checks them by a trailer at their end: a 64-byte signature, the payload length
// in 8 bytes, then an 8-byte magic. Signing and checking both build the signed message with
// SignedMessage, so the two can't drift apart; a change to it or to the trailer layout makes files
// signed earlier fail the check. Reads and writes name their offset, so no step depends on a file
// position left by another.
constexpr size_t kSignatureSize = 64;
constexpr size_t kMagicSize = 8;
constexpr size_t kDigestSize = 64;

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Owns the descriptor and closes it on every return path. Copying is deleted because two owners
// would close the same number twice. A failed open is held as -1 and not closed.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Loops because pread may return fewer bytes than asked. End of file before size bytes counts as
// failure, so a file that shrinks while being read is not taken as complete.
bool ReadExactly(int fd, void* buf, size_t size, off_t offset) {
    auto* p = static_cast<unsigned char*>(buf);
    while (size > 0) {
        ssize_t n = pread(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

bool WriteExactly(int fd, const void* buf, size_t size, off_t offset) {
    auto* p = static_cast<const unsigned char*>(buf);
    while (size > 0) {
        ssize_t n = pwrite(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// Lowest byte first whatever the machine's own order: 258 is stored as 2, 1 and six zeros.
// GetLength must mirror this.
void PutLength(unsigned char* out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint64_t GetLength(const unsigned char* in) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | in[i];
    return v;
}

// Size of the payload when the file ends with a well-formed trailer (whether or not its signature is good).
std::optional<std::uint64_t> TrailedPayloadSize(int fd, std::uint64_t fileSize, unsigned char* signature) {
    // Must come before the subtraction below, which would wrap round to a huge offset for a
    // shorter file.
    if (fileSize < kSignatureTrailerSize) return std::nullopt;
    char tail[kSignatureTrailerSize];
    if (!ReadExactly(fd, tail, sizeof tail, static_cast<off_t>(fileSize - kSignatureTrailerSize))) {
        return std::nullopt;
    }
    std::optional<SignatureTrailer> trailer = ReadSignatureTrailer(std::string_view(tail, sizeof tail), fileSize);
    if (!trailer) return std::nullopt;
    // The signer passes null, as it needs only the payload size.
    if (signature) std::memcpy(signature, trailer->signature.data(), kSignatureSize);
    return trailer->payloadSize;
}

// The signed message: magic || payload length || SHA-512 of the first payloadSize bytes of the file.
std::optional<std::string> SignedMessage(int fd, std::uint64_t payloadSize) {
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha512(), nullptr) != 1) return std::nullopt;
    std::string buf(1 << 16, '\0');
    std::uint64_t done = 0;
    while (done < payloadSize) {
        // Reads in pieces of at most 65536 bytes, so memory use does not grow with the file: a
        // payload of 100000 bytes is read as 65536 and then 34464.
        size_t chunk = static_cast<size_t>(std::min<std::uint64_t>(buf.size(), payloadSize - done));
        if (!ReadExactly(fd, buf.data(), chunk, static_cast<off_t>(done))) return std::nullopt;
        if (EVP_DigestUpdate(ctx.get(), buf.data(), chunk) != 1) return std::nullopt;
        done += chunk;
    }
    unsigned char digest[kDigestSize];
    unsigned int digestLen = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &digestLen) != 1 || digestLen != kDigestSize) return std::nullopt;
    // The message is 8 + 8 + 64 = 80 bytes for a payload of any size. Ed25519 takes its message in
    // one call, so signing this digest spares loading the whole file.
    std::string message(kSignatureMagic, kMagicSize);
    unsigned char len[8];
    PutLength(len, payloadSize);
    message.append(reinterpret_cast<const char*>(len), 8);
    message.append(reinterpret_cast<const char*>(digest), kDigestSize);
    return message;
}

std::optional<std::uint64_t> FileSize(int fd) {
    struct stat st {};
    // Only a regular file has a size and offsets the other steps can rely on; a directory or pipe
    // is turned away here.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

} // namespace

std::optional<SignatureTrailer> ReadSignatureTrailer(std::string_view tail, std::uint64_t fileSize) {
    if (tail.size() != kSignatureTrailerSize || fileSize < kSignatureTrailerSize) return std::nullopt;
    const auto* trailer = reinterpret_cast<const unsigned char*>(tail.data());
    // The magic is the last field, after the signature and the 8 length bytes. Without it the file
    // counts as unsigned.
    if (std::memcmp(trailer + kSignatureSize + 8, kSignatureMagic, kMagicSize) != 0) return std::nullopt;
    SignatureTrailer out;
    out.payloadSize = GetLength(trailer + kSignatureSize);
    // The stored length must account for every byte before the trailer. A trailer that says 1000
    // is refused if 999 or 1001 bytes precede it.
    if (out.payloadSize != fileSize - kSignatureTrailerSize) return std::nullopt;
    std::memcpy(out.signature.data(), trailer, kSignatureSize);
    return out;
}

// Any failure, from an unreadable key to a missing trailer, gives the same false as a wrong
// signature, so a caller can't tell the causes apart.
bool VerifySignedFile(const std::string& path, const std::string& publicKeyPem) {
    BioPtr bio(BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())));
    if (!bio) return false;
    KeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // Pins the key type: the 64-byte signature and the null digest passed below are right for
    // Ed25519.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return false;

    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    std::optional<std::uint64_t> size = FileSize(fd.get());
    if (!size) return false;
    unsigned char signature[kSignatureSize];
    // Size, trailer and payload are all read through the one open descriptor, so renaming another
    // file onto the path midway does not mix two files.
    std::optional<std::uint64_t> payload = TrailedPayloadSize(fd.get(), *size, signature);
    if (!payload) return false;
    std::optional<std::string> message = SignedMessage(fd.get(), *payload);
    if (!message) return false;

    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Only 1 means a match. OpenSSL returns 0 for a wrong signature and may return a negative
    // value for other errors, so testing for non-zero would accept those.
    return EVP_DigestVerify(ctx.get(), signature, kSignatureSize,
                            reinterpret_cast<const unsigned char*>(message->data()), message->size()) == 1;
}

// Checks against the public key built into the program. The update download calls this before it
// makes the file executable and starts it.
bool IsAuthentic(const std::string& path) {
    return VerifySignedFile(path, kMakerPublicKeyPem);
}

// Signs the file in place. Everything that can fail without touching the file, such as loading the
// key, hashing and signing, is done before the first write.
bool SignFile(const std::string& path, const std::string& privateKeyPemPath, std::string* error) {
    BioPtr keyBio(BIO_new_file(privateKeyPemPath.c_str(), "r"));
    if (!keyBio) {
        SetError(error, "cannot read the key file " + privateKeyPemPath);
        return false;
    }
    KeyPtr key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        SetError(error, "not an Ed25519 private key: " + privateKeyPemPath);
        return false;
    }

    Fd fd(open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (fd.get() < 0) {
        SetError(error, "cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    std::optional<std::uint64_t> size = FileSize(fd.get());
    if (!size) {
        SetError(error, "not a regular file: " + path);
        return false;
    }
    // A file that already has a well-formed trailer is signed again without it, so repeated
    // signing replaces the trailer and does not stack a second one. The old signature need not be
    // good for this.
    std::uint64_t payload = TrailedPayloadSize(fd.get(), *size, nullptr).value_or(*size);
    std::optional<std::string> message = SignedMessage(fd.get(), payload);
    if (!message) {
        SetError(error, "cannot read " + path);
        return false;
    }

    unsigned char trailer[kSignatureTrailerSize];
    // Goes in as the room available and comes back as the length written, hence the comparison
    // after signing.
    size_t sigLen = kSignatureSize;
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), trailer, &sigLen, reinterpret_cast<const unsigned char*>(message->data()),
                       message->size()) != 1 ||
        sigLen != kSignatureSize) {
        SetError(error, "signing failed");
        return false;
    }
    // The same length that went into the signed message; a different value here would fail the
    // size check on reading.
    PutLength(trailer + kSignatureSize, payload);
    std::memcpy(trailer + kSignatureSize + 8, kSignatureMagic, kMagicSize);

    // The new trailer overwrites the old one (same size) or is appended; the payload stays as it was.
    if (!WriteExactly(fd.get(), trailer, sizeof trailer, static_cast<off_t>(payload)) ||
        ftruncate(fd.get(), static_cast<off_t>(payload + kSignatureTrailerSize)) != 0 || fsync(fd.get()) != 0) {
        SetError(error, "cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    // Reached only once the trailer is written, the file cut to payload plus trailer, and fsync
    // has succeeded.
    return true;
}

} // namespace orlamo::platform
