// Authenticity of executable files: an Ed25519 signature trailer appended to the file, naming the version it
// signs, so that an older signed release cannot be passed off as an update.
//
// Layout of a signed file: payload || signature (64 bytes) || version (16 bytes) || payload length (8 bytes,
// little-endian) || "ORLSIG02". The version field is the version's text ("20", "20.1") padded with zero bytes. The
// signature covers "ORLSIG02" || version field || payload length || SHA-512(payload), so neither the payload, its
// length, the version nor the trailer can change unnoticed. ELF loaders ignore the trailing bytes. Files signed
// with the earlier trailer ("ORLSIG01", no version) are not accepted.
#pragma once

#include "platform/program_version.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orlamo::platform {

inline constexpr const char* kSignatureMagic = "ORLSIG02";
inline constexpr std::uint64_t kSignatureSize = 64;
inline constexpr std::uint64_t kSignedVersionSize = 16;
inline constexpr std::uint64_t kSignatureTrailerSize = kSignatureSize + kSignedVersionSize + 8 + 8;

// The fields of a well-formed trailer (whether or not its signature is good).
struct SignatureTrailer {
    std::array<unsigned char, kSignatureSize> signature{};
    std::string version;           // the version's text, without the padding
    std::uint64_t payloadSize = 0; // equals the file's size less the trailer
};

// Reads the trailer from `tail`, the last kSignatureTrailerSize bytes of a file of `fileSize` bytes: nothing when
// the size is wrong, the magic differs, the length does not match the file or the version field is not a version
// padded with zero bytes. Pure: no file is touched.
std::optional<SignatureTrailer> ParseSignatureTrailer(std::string_view tail, std::uint64_t fileSize);

// The version signed in the file's trailer, when the file is a regular file (no symbolic link, FIFO, folder or
// device: those fail at once without being read) whose trailer is well-formed and whose signature verifies
// against the PEM Ed25519 public key. Empty, truncated, unsigned or altered files fail, and so does a key that is
// not an Ed25519 public key.
std::optional<std::string> VerifiedVersion(const std::string& path, const std::string& publicKeyPem);

// Whether VerifiedVersion succeeds with a version newer than `runningVersion`.
bool VerifySignedFile(const std::string& path, const std::string& publicKeyPem,
                      std::string_view runningVersion = kProgVersion);

// The authenticity check of a new version: VerifySignedFile against the maker's public key compiled into the
// program and this program's version.
bool IsAuthentic(const std::string& path);

// The check a new version makes of its own file before it takes the installed program's place: authentic, and
// signed with a version no older than this program's (a genuine file is signed with the version it runs as; the
// download has already required it to be newer than the program it replaces).
bool IsAuthenticOwnFile(const std::string& path);

// Whether this build trusts a throw-away key made when it was configured instead of the maker's key.
bool IsUnofficialBuild();

// Signs the file in place as version `version` with the Ed25519 private key read from a PEM file: a trailer
// already present is replaced, the payload is never touched. On failure (the version is not a version or does not
// fit its field among them) returns false and says why in *error.
bool SignFile(const std::string& path, const std::string& privateKeyPemPath, std::string_view version,
              std::string* error = nullptr);

} // namespace orlamo::platform
