/*
 * Writes and reads the signed form: one line with the magic, the public key and the signature,
 * then the body as raw bytes. SignedFile makes it; SplitSigned only takes it apart, so
 * SignatureHolds must still be asked before the body is relied on. The base64 helpers underneath
 * are strict about length, and DigestText gives short fingerprints for comparing packets.
 */
#include "league/signed_file.h"

#include <sodium.h>

namespace {

constexpr std::string_view Magic = "valdrek-league 1 ";
constexpr int Base64 = sodium_base64_VARIANT_ORIGINAL;
// libsodium takes these arrays as bare pointers without lengths, so a wrong size would read or
// write past them.
static_assert(sizeof(PublicKey) == crypto_sign_PUBLICKEYBYTES);
static_assert(sizeof(Signature) == crypto_sign_BYTES);
static_assert(sizeof(SecretKey::Bytes) == crypto_sign_SECRETKEYBYTES);

template <std::size_t Size>
std::string Base64Text(const std::array<std::uint8_t, Size>& bytes) {
  // The length macro counts the closing zero: 32 bytes need 45 characters, 64 bytes need 89.
  char text[sodium_base64_ENCODED_LEN(Size, Base64)];
  sodium_bin2base64(text, sizeof text, bytes.data(), bytes.size(), Base64);
  return text;
}

// Exactly Size bytes, nothing after them.
template <std::size_t Size>
std::optional<std::array<std::uint8_t, Size>> BytesOfBase64(std::string_view text) {
  std::array<std::uint8_t, Size> bytes{};
  std::size_t length = 0;
  const char* end = nullptr;
  // No characters are ignored, so blanks or a CR fail. Because end is passed, libsodium leaves
  // trailing characters to the caller, hence the comparison with the text's end.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end, Base64) != 0 ||
      length != Size || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

// sodium_memzero is used because a plain memset before destruction could be optimized away.
SecretKey::~SecretKey() { sodium_memzero(Bytes.data(), Bytes.size()); }

// sodium_init gives 1 when it has run already, so calling this again still returns true.
bool StartSodium() { return sodium_init() >= 0; }

std::string KeyText(const PublicKey& key) { return Base64Text(key); }

std::optional<PublicKey> KeyOfText(std::string_view text) { return BytesOfBase64<sizeof(PublicKey)>(text); }

PublicKey PublicKeyOf(const SecretKey& secret) {
  PublicKey key{};
  // An Ed25519 secret key in libsodium's form carries its public key, which is copied out here.
  crypto_sign_ed25519_sk_to_pk(key.data(), secret.Bytes.data());
  return key;
}

std::string SignedFile(std::string_view body, const SecretKey& secret) {
  Signature sig{};
  crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(body.data()), body.size(),
                       secret.Bytes.data());
  return std::string(Magic) + KeyText(PublicKeyOf(secret)) + ' ' + Base64Text(sig) + '\n' + std::string(body);
}

std::optional<SignedParts> SplitSigned(std::string_view bytes, std::string& error) {
  const std::size_t end = bytes.find('\n');
  if (!bytes.starts_with(Magic) || end == std::string_view::npos) {
    error = "not a league file (no \"valdrek-league 1\" line)";
    return std::nullopt;
  }
  // The magic holds no newline, so end lies at or beyond its length and the subtraction cannot
  // wrap.
  const std::string_view fields = bytes.substr(Magic.size(), end - Magic.size());
  const std::size_t blank = fields.find(' ');
  const std::optional<PublicKey> key = KeyOfText(fields.substr(0, blank));
  const std::optional<Signature> sig =
      blank == std::string_view::npos ? std::nullopt : BytesOfBase64<sizeof(Signature)>(fields.substr(blank + 1));
  if (!key || !sig) {
    error = "its first line holds no key and signature";
    return std::nullopt;
  }
  return SignedParts{*key, *sig, bytes.substr(end + 1)};
}

bool SignatureHolds(const SignedParts& parts, const PublicKey& key) {
  return parts.Key == key &&
         crypto_sign_verify_detached(parts.Sig.data(), reinterpret_cast<const unsigned char*>(parts.Body.data()),
                                     parts.Body.size(), key.data()) == 0;
}

std::string DigestText(std::string_view bytes) {
  // 16 bytes of unkeyed BLAKE2b, shown as 32 hex digits.
  std::array<std::uint8_t, 16> digest{};
  crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                     nullptr, 0);
  char hex[digest.size() * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest.data(), digest.size());
  return hex;
}
