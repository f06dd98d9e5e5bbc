/*
 * Creates the board's Ed25519 secret key once and reads it back under strict checks. MakeKeyPair
 * answers from an existing file through LoadSecretKey, or generates a pair and has WriteNewKey
 * store it before the public key is returned. Failures come back as false or nothing, with a
 * reason that Failed prefixes with the file's name. StartSodium must have succeeded before a pair
 * is made.
 */
#include "league/league_keys.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int Base64 = sodium_base64_VARIANT_ORIGINAL;
constexpr std::size_t TextBytes = sodium_base64_ENCODED_LEN(sizeof(SecretKey::Bytes), Base64);

bool Failed(std::string& error, const std::string& what) {
  error = std::string(SecretKeyFile) + ": " + what;
  return false;
}

bool WriteAll(int descriptor, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = write(descriptor, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    // Zero bytes written counts as a failure, or the loop could spin without progress.
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// O_EXCL with 0600: the file is never there with another mode, nor replaced.
bool WriteNewKey(const SecretKey& secret, std::string& error) {
  // 64 key bytes encode to 88 characters, and TextBytes is 89 with the closing zero. The newline
  // takes that zero's place, so 89 bytes go to the file.
  char text[TextBytes + 1];
  sodium_bin2base64(text, TextBytes, secret.Bytes.data(), secret.Bytes.size(), Base64);
  const std::size_t length = std::strlen(text);
  text[length] = '\n';
  const int file = open(SecretKeyFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file < 0) return Failed(error, std::strerror(errno));
  const bool written = WriteAll(file, text, length + 1) && fsync(file) == 0;
  // Saved now because close and unlink may overwrite errno before the reason is built.
  const int saved = errno;
  close(file);
  sodium_memzero(text, sizeof text);
  if (!written) {
    // A partial file left behind would make later MakeKeyPair calls fail in LoadSecretKey instead
    // of making a pair.
    unlink(SecretKeyFile);
    return Failed(error, std::strerror(saved));
  }
  return true;
}

}  // namespace

bool LoadSecretKey(SecretKey& secret, std::string& error) {
  // O_NONBLOCK keeps open from hanging on a FIFO with no writer; fstat on the descriptor then
  // refuses it, and tests the very file that is read.
  const int file = open(SecretKeyFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) return Failed(error, std::strerror(errno) + std::string(" (valdrek --league-key makes it)"));
  struct stat status {};
  // Room for 88 characters, a CR LF and a closing zero, so a key file with either line ending
  // decodes.
  char text[TextBytes + 2] = {};
  const bool regular = fstat(file, &status) == 0 && S_ISREG(status.st_mode);
  const ssize_t got = regular ? read(file, text, sizeof text - 1) : -1;
  close(file);
  if (!regular) return Failed(error, "not a regular file");
  if ((status.st_mode & 077) != 0) return Failed(error, "others may read it (chmod 600 league.key)");
  std::size_t length = 0;
  const char* end = nullptr;
  const bool decoded = got > 0 &&
                       sodium_base642bin(secret.Bytes.data(), secret.Bytes.size(), text, static_cast<std::size_t>(got),
                                         "\r\n", &length, &end, Base64) == 0 &&
                       length == secret.Bytes.size();
  sodium_memzero(text, sizeof text);
  if (!decoded) return Failed(error, "holds no secret key");
  return true;
}

std::optional<PublicKey> MakeKeyPair(std::string& error) {
  SecretKey secret;
  if (access(SecretKeyFile, F_OK) == 0) {
    if (!LoadSecretKey(secret, error)) return std::nullopt;
    return PublicKeyOf(secret);
  }
  PublicKey key{};
  crypto_sign_keypair(key.data(), secret.Bytes.data());
  if (!WriteNewKey(secret, error)) return std::nullopt;
  return key;
}
