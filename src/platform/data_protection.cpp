// AES-256-GCM protection with a per-user key file.
#include "platform/data_protection.h"

#include "platform/settings_store.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orlamo::platform {

namespace {

// Turns short secrets into prefixed base64 text and back, using a key kept in one file of the
// user's data folder. Protect loads or creates the key, builds nonce, ciphertext and tag in a
// single buffer and encodes it; TryUnprotect goes the other way through prefix, base64, key and
// decryption, giving up at the first step that fails. Only the protecting side ever creates a key.
// It reports failure by throwing, while the reading side returns nullopt or empty text. The key is
// read from disk on every call and not cached.
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr const char* kKeyFileName = "protection.key";
// Bound into every tag, so a value of another format or version never decrypts as this one.
constexpr std::string_view kAad = "Orlamo protected value 1";

using Key = std::string;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

fs::path KeyFilePath() {
    return UserDataDir() / kKeyFileName;
}

// Asks for one byte more than a key holds, so that an overlong file is noticed: it yields 33 bytes
// and fails the size test, whereas a 32-byte read would accept its beginning as a key.
std::optional<Key> ReadKey(const fs::path& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    Key key(kKeySize + 1, '\0');
    size_t got = 0;
    while (got < key.size()) {
        ssize_t n = read(fd, key.data() + got, key.size() - got);
        // A read interrupted by a signal is repeated; zero means end of file and leaves the loop.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (got != kKeySize) return std::nullopt; // short or overlong: not a key of ours
    key.resize(kKeySize);
    return key;
}

// A single write may take fewer bytes than offered, so the loop goes on from where the last one
// ended. Empty data succeeds without a write.
bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The user's key, made on first use. A new key is written in full to a private temporary file and then linked
// under its name, so a process racing us sees either no key or the whole key, and one of the two keys wins.
Key LoadOrCreateKey() {
    fs::path path = KeyFilePath();
    if (std::optional<Key> key = ReadKey(path)) return *key;
    std::error_code ec;
    // A key file that exists but could not be read as a key is never replaced: control falls to
    // the throw at the end. A new key would make every value protected under the old one
    // unreadable.
    if (!fs::exists(path, ec)) {
        fs::path dir = path.parent_path();
        if (!fs::exists(dir, ec)) {
            // Parent folders get the default mode; only the last folder is made private to the
            // user. If it cannot be made, mkstemp fails and the throw below reports it.
            fs::create_directories(dir.parent_path(), ec);
            mkdir(dir.c_str(), 0700);
        }
        Key key(kKeySize, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1) {
            throw std::runtime_error("no random bytes for the protection key");
        }
        std::string tmpl = (dir / (std::string(kKeyFileName) + ".XXXXXX")).string();
        int fd = mkstemp(tmpl.data()); // mode 0600
        if (fd >= 0) {
            // The bytes are flushed to disk before the file gets its final name, so that name
            // should not lead to a half-written key after a crash.
            bool written = fchmod(fd, 0600) == 0 && WriteAll(fd, key) && fsync(fd) == 0;
            close(fd);
            // Unlike rename, link fails when the name already exists, so it cannot overwrite a key
            // that another process has just put there.
            if (written && link(tmpl.c_str(), path.c_str()) != 0) {
                // another process was first: its key is the one read below
            }
            unlink(tmpl.c_str());
        }
        // Returns what the file holds rather than the bytes generated above, so that processes
        // racing here all end up with the same key.
        if (std::optional<Key> stored = ReadKey(path)) return *stored;
    }
    throw std::runtime_error("cannot read or create the protection key " + path.string());
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes make four characters, and a rest of one or two bytes is padded with '=': "M" gives
// "TQ==" and "Ma" gives "TWE=". Empty input gives empty text.
std::string Base64Encode(std::string_view in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16 | static_cast<unsigned char>(in[i + 1]) << 8 |
                     static_cast<unsigned char>(in[i + 2]);
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    if (size_t rest = in.size() - i) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        out += kBase64[v >> 18];
        out += kBase64[(v >> 12) & 63];
        out += rest == 2 ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Strict decoding: whole groups of four, padding only at the end.
std::optional<std::string> Base64Decode(std::string_view in) {
    if (in.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(in.size() / 4 * 3);
    for (size_t i = 0; i < in.size(); i += 4) {
        bool last = i + 4 == in.size();
        int pad = 0;
        // Padding counts only in the last group; an '=' anywhere else reaches Base64Value, gets -1
        // and fails the whole input. "TQ==" has pad 2, so v becomes 0x4D0000 and only its top byte
        // is written.
        if (last && in[i + 3] == '=') pad = in[i + 2] == '=' ? 2 : 1;
        unsigned v = 0;
        for (size_t k = 0; k < 4; ++k) {
            int d = k < 4 - static_cast<size_t>(pad) ? Base64Value(in[i + k]) : 0;
            if (d < 0) return std::nullopt;
            v = v << 6 | static_cast<unsigned>(d);
        }
        out += static_cast<char>(v >> 16);
        if (pad < 2) out += static_cast<char>((v >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(v & 0xFF);
    }
    return out;
}

const unsigned char* Bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

std::optional<std::string> Decrypt(const Key& key, std::string_view blob) {
    // Keeps the subtractions below from wrapping. A blob of exactly 28 bytes is valid in form and
    // stands for empty text.
    if (blob.size() < kNonceSize + kTagSize) return std::nullopt;
    std::string_view nonce = blob.substr(0, kNonceSize);
    std::string_view cipher = blob.substr(kNonceSize, blob.size() - kNonceSize - kTagSize);
    std::string tag(blob.substr(blob.size() - kTagSize));
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    std::string plain(cipher.size() + 16, '\0');
    int len = 0, fin = 0;
    // The order matters: nonce length before key and nonce, the bound text (null output) before
    // the ciphertext, and the tag before the final call. That final call checks the tag, so the
    // decrypted bytes are returned only after it succeeds.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, Bytes(key), Bytes(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, Bytes(kAad), static_cast<int>(kAad.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, Bytes(cipher),
                          static_cast<int>(cipher.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &fin) != 1) {
        return std::nullopt;
    }
    plain.resize(static_cast<size_t>(len + fin));
    return plain;
}

} // namespace

std::string Protect(std::string_view plain) {
    Key key = LoadOrCreateKey();
    // Allocates 16 bytes of slack beyond nonce, text and tag, which the resize below cuts off. For
    // a 5-byte text that is 49 bytes, cut to 12 + 5 + 16 = 33.
    std::string blob(kNonceSize + plain.size() + 16 + kTagSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(blob.data());
    // The nonce goes straight into the first 12 bytes of the blob, where the cipher setup reads
    // it. It must be new for each call, since GCM breaks down when a nonce repeats under one key.
    if (RAND_bytes(out, kNonceSize) != 1) throw std::runtime_error("no random bytes for a nonce");
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0, fin = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, Bytes(key), out) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, Bytes(kAad), static_cast<int>(kAad.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out + kNonceSize, &len, Bytes(plain), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out + kNonceSize + len, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + kNonceSize + len + fin) != 1) {
        throw std::runtime_error("encryption failed");
    }
    blob.resize(kNonceSize + static_cast<size_t>(len + fin) + kTagSize);
    return std::string(kProtectedPrefix) + Base64Encode(blob);
}

bool IsProtected(std::string_view stored) {
    return stored.starts_with(kProtectedPrefix);
}

std::optional<std::string> TryUnprotect(std::string_view stored) {
    // Text that happens to begin with the prefix is taken as protected, so it does not come back
    // unchanged.
    if (!IsProtected(stored)) return std::string(stored);
    std::optional<std::string> blob = Base64Decode(stored.substr(kProtectedPrefix.size()));
    if (!blob) return std::nullopt;
    // Uses ReadKey, not LoadOrCreateKey: a freshly made key could not decrypt an existing value.
    std::optional<Key> key = ReadKey(KeyFilePath());
    if (!key) return std::nullopt;
    return Decrypt(*key, *blob);
}

// The caller cannot tell a failure from a protected empty text; TryUnprotect keeps the two apart.
std::string Unprotect(std::string_view stored) {
    return TryUnprotect(stored).value_or(std::string());
}

} // namespace orlamo::platform
