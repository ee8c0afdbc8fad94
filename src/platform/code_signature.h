// Authenticity of executable files: an Ed25519 signature trailer appended to the file.
//
// Layout of a signed file: payload || signature (64 bytes) || payload length (8 bytes, little-endian) ||
// "ORLSIG01". The signature covers "ORLSIG01" || payload length || SHA-512(payload), so neither the payload,
// its length nor the trailer can change unnoticed. ELF loaders ignore the trailing bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orlamo::platform {

inline constexpr const char* kSignatureMagic = "ORLSIG01";
inline constexpr std::uint64_t kSignatureTrailerSize = 64 + 8 + 8;

// A well-formed trailer: the signature and the payload length it names (whether or not the signature is good).
struct SignatureTrailer {
    std::array<unsigned char, 64> signature{};
    std::uint64_t payloadSize = 0;
};
// The trailer read from the last kSignatureTrailerSize bytes of a file of `fileSize` bytes (`tail`; any other
// size gives nullopt): nullopt unless it ends with the magic and names a payload of exactly fileSize minus the
// trailer. Bytes only, no file: VerifySignedFile and SignFile read their trailer through it.
std::optional<SignatureTrailer> ReadSignatureTrailer(std::string_view tail, std::uint64_t fileSize);

// Whether the file carries a well-formed trailer whose signature verifies against the PEM Ed25519 public key.
// An empty, truncated, unsigned or altered file fails, and so does a key that is not an Ed25519 public key.
bool VerifySignedFile(const std::string& path, const std::string& publicKeyPem);

// The authenticity check: VerifySignedFile against the maker's public key compiled into the program.
bool IsAuthentic(const std::string& path);

// Signs the file in place with the Ed25519 private key read from a PEM file: a trailer already present is
// replaced, the payload is never touched. On failure returns false and says why in *error.
bool SignFile(const std::string& path, const std::string& privateKeyPemPath, std::string* error = nullptr);

} // namespace orlamo::platform
