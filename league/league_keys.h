#pragma once

// The board's key pair in the node directory: league.key holds the Ed25519
// secret key in base64, mode 0600 from its creation on, and is never logged
// or exported; the public key follows from it.

#include <optional>
#include <string>

#include "league/signed_file.h"

inline constexpr const char* SecretKeyFile = "league.key";

// Makes the pair when there is none; a pair there is kept. The public key,
// or nothing with the reason.
std::optional<PublicKey> MakeKeyPair(std::string& error);

// The secret key, refused when others may read the file.
bool LoadSecretKey(SecretKey& secret, std::string& error);
