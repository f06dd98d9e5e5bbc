#pragma once

// The league's signed files, a board's packet and the hub's league.json:
// one line "valdrek-league 1 KEY SIGNATURE" (the signer's Ed25519 public
// key and the detached signature of the rest, both in base64), then the
// JSON body. The signature is checked over the body's exact bytes before
// a byte of the body is parsed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using PublicKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;

// Wiped when it goes.
struct SecretKey {
  std::array<std::uint8_t, 64> Bytes{};
  SecretKey() = default;
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;
  ~SecretKey();
};

// False when libsodium cannot start (no entropy source).
bool StartSodium();

// A key as --league-key prints it and MEMBERS names it: 44 characters of base64.
std::string KeyText(const PublicKey& key);
std::optional<PublicKey> KeyOfText(std::string_view text);

PublicKey PublicKeyOf(const SecretKey& secret);

std::string SignedFile(std::string_view body, const SecretKey& secret);

struct SignedParts {
  PublicKey Key{};
  Signature Sig{};
  std::string_view Body;  // into the bytes split
};

// The header line split off; an error (the reason) when it is not one.
std::optional<SignedParts> SplitSigned(std::string_view bytes, std::string& error);

// True when the body is signed by KEY (and the header names KEY).
bool SignatureHolds(const SignedParts& parts, const PublicKey& key);

// A short digest of bytes (a packet's signature), in hex, to tell a packet
// seen before from another of the same sequence.
std::string DigestText(std::string_view bytes);
