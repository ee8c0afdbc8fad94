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

constexpr size_t kMagicSize = 8;
constexpr size_t kDigestSize = 64;
constexpr size_t kVersionAt = kSignatureSize;
constexpr size_t kLengthAt = kVersionAt + kSignedVersionSize;
constexpr size_t kMagicAt = kLengthAt + 8;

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

// The version's text padded with zero bytes to its field; nothing when it is not a version or does not fit.
std::optional<std::string> VersionField(std::string_view version) {
    if (version.size() > kSignedVersionSize || !CompareVersions(version, version)) return std::nullopt;
    std::string field(version);
    field.resize(kSignedVersionSize, '\0');
    return field;
}

// The trailer of the open file, parsed; nothing when the file is too short or its end is not a trailer.
std::optional<SignatureTrailer> ReadTrailer(int fd, std::uint64_t fileSize) {
    if (fileSize < kSignatureTrailerSize) return std::nullopt;
    char tail[kSignatureTrailerSize];
    if (!ReadExactly(fd, tail, sizeof tail, static_cast<off_t>(fileSize - kSignatureTrailerSize))) return std::nullopt;
    return ParseSignatureTrailer(std::string_view(tail, sizeof tail), fileSize);
}

// The signed message: magic || version field || payload length || SHA-512 of the first payloadSize bytes.
std::optional<std::string> SignedMessage(int fd, const std::string& versionField, std::uint64_t payloadSize) {
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha512(), nullptr) != 1) return std::nullopt;
    std::string buf(1 << 16, '\0');
    std::uint64_t done = 0;
    while (done < payloadSize) {
        size_t chunk = static_cast<size_t>(std::min<std::uint64_t>(buf.size(), payloadSize - done));
        if (!ReadExactly(fd, buf.data(), chunk, static_cast<off_t>(done))) return std::nullopt;
        if (EVP_DigestUpdate(ctx.get(), buf.data(), chunk) != 1) return std::nullopt;
        done += chunk;
    }
    unsigned char digest[kDigestSize];
    unsigned int digestLen = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &digestLen) != 1 || digestLen != kDigestSize) return std::nullopt;
    std::string message(kSignatureMagic, kMagicSize);
    message += versionField;
    unsigned char len[8];
    PutLength(len, payloadSize);
    message.append(reinterpret_cast<const char*>(len), 8);
    message.append(reinterpret_cast<const char*>(digest), kDigestSize);
    return message;
}

std::optional<std::uint64_t> FileSize(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

// Opens a regular file for reading without ever waiting: a FIFO, a device, a folder or a symbolic link is refused
// before it is opened, and the open itself neither follows a link nor waits for a writer, so a file swapped
// between the look and the open cannot block either (the caller checks the opened file again with fstat).
int OpenRegularFile(const std::string& path, int mode) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return open(path.c_str(), mode | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
}

} // namespace

std::optional<SignatureTrailer> ParseSignatureTrailer(std::string_view tail, std::uint64_t fileSize) {
    if (tail.size() != kSignatureTrailerSize || fileSize < kSignatureTrailerSize) return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(tail.data());
    if (tail.substr(kMagicAt, kMagicSize) != std::string_view(kSignatureMagic, kMagicSize)) return std::nullopt;
    SignatureTrailer trailer;
    trailer.payloadSize = GetLength(bytes + kLengthAt);
    if (trailer.payloadSize != fileSize - kSignatureTrailerSize) return std::nullopt;
    const std::string_view field = tail.substr(kVersionAt, kSignedVersionSize);
    trailer.version = std::string(field.substr(0, field.find('\0')));
    if (VersionField(trailer.version) != std::string(field)) return std::nullopt; // no bytes after the padding
    std::memcpy(trailer.signature.data(), bytes, kSignatureSize);
    return trailer;
}

std::optional<std::string> VerifiedVersion(const std::string& path, const std::string& publicKeyPem) {
    BioPtr bio(BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())));
    if (!bio) return std::nullopt;
    KeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return std::nullopt;

    Fd fd(OpenRegularFile(path, O_RDONLY));
    if (fd.get() < 0) return std::nullopt;
    std::optional<std::uint64_t> size = FileSize(fd.get());
    if (!size) return std::nullopt;
    std::optional<SignatureTrailer> trailer = ReadTrailer(fd.get(), *size);
    if (!trailer) return std::nullopt;
    std::optional<std::string> message = SignedMessage(fd.get(), *VersionField(trailer->version), trailer->payloadSize);
    if (!message) return std::nullopt;

    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return std::nullopt;
    if (EVP_DigestVerify(ctx.get(), trailer->signature.data(), kSignatureSize,
                         reinterpret_cast<const unsigned char*>(message->data()), message->size()) != 1) {
        return std::nullopt;
    }
    return trailer->version;
}

bool VerifySignedFile(const std::string& path, const std::string& publicKeyPem, std::string_view runningVersion) {
    const std::optional<std::string> version = VerifiedVersion(path, publicKeyPem);
    return version && IsNewerVersion(*version, runningVersion);
}

bool IsAuthentic(const std::string& path) {
    return VerifySignedFile(path, kMakerPublicKeyPem, kProgVersion);
}

bool IsAuthenticOwnFile(const std::string& path) {
    const std::optional<std::string> version = VerifiedVersion(path, kMakerPublicKeyPem);
    const std::optional<int> order = version ? CompareVersions(*version, kProgVersion) : std::nullopt;
    return order && *order >= 0;
}

bool IsUnofficialBuild() {
    return kUnofficialBuild;
}

bool SignFile(const std::string& path, const std::string& privateKeyPemPath, std::string_view version,
              std::string* error) {
    const std::optional<std::string> versionField = VersionField(version);
    if (!versionField) {
        SetError(error, "not a version (numbers joined by dots, at most " + std::to_string(kSignedVersionSize) +
                            " characters): '" + std::string(version) + "'");
        return false;
    }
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

    Fd fd(open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        SetError(error, "cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    std::optional<std::uint64_t> size = FileSize(fd.get());
    if (!size) {
        SetError(error, "not a regular file: " + path);
        return false;
    }
    std::uint64_t payload = size.value();
    if (std::optional<SignatureTrailer> old = ReadTrailer(fd.get(), *size)) payload = old->payloadSize;
    std::optional<std::string> message = SignedMessage(fd.get(), *versionField, payload);
    if (!message) {
        SetError(error, "cannot read " + path);
        return false;
    }

    unsigned char trailer[kSignatureTrailerSize];
    size_t sigLen = kSignatureSize;
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), trailer, &sigLen, reinterpret_cast<const unsigned char*>(message->data()),
                       message->size()) != 1 ||
        sigLen != kSignatureSize) {
        SetError(error, "signing failed");
        return false;
    }
    std::memcpy(trailer + kVersionAt, versionField->data(), kSignedVersionSize);
    PutLength(trailer + kLengthAt, payload);
    std::memcpy(trailer + kMagicAt, kSignatureMagic, kMagicSize);

    // The new trailer overwrites the old one (same size) or is appended; the payload stays as it was.
    if (!WriteExactly(fd.get(), trailer, sizeof trailer, static_cast<off_t>(payload)) ||
        ftruncate(fd.get(), static_cast<off_t>(payload + kSignatureTrailerSize)) != 0 || fsync(fd.get()) != 0) {
        SetError(error, "cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace orlamo::platform
