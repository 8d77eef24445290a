/*
 * Keeps the node's Ed25519 identity as a hex seed file: loadOrCreate reads or generates the seed,
 * derives the keypair from it and wipes the seed buffers, and signing and the public key then use
 * the derived keys. The destructor wipes the secret key.
 */
#include "node_key.h"

#include "atomic_file.h"

#include <sodium.h>

#include <cstring>

namespace fs = std::filesystem;

namespace nodecore {

std::string toHex(const unsigned char *data, size_t size) {
    // The extra byte holds the terminator sodium_bin2hex writes; the resize drops it.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.resize(size * 2);
    return out;
}

bool fromHex(const std::string &hex, unsigned char *out, size_t size) {
    size_t len = 0;
    // Succeeds only when exactly `size` bytes were decoded; 62 hex digits give 31 and fail for a
    // 32-byte seed.
    return sodium_hex2bin(out, size, hex.data(), hex.size(), nullptr, &len, nullptr) == 0 && len == size;
}

std::optional<NodeKey> NodeKey::loadOrCreate(const fs::path &repoPath, std::string &error) {
    if (sodium_init() < 0) {
        error = "crypto library failed to initialise";
        return std::nullopt;
    }
    const fs::path file = repoPath / fileName;
    unsigned char seed[crypto_sign_SEEDBYTES];
    std::string text;
    std::error_code ec;
    if (fs::exists(file, ec)) {
        if (!readFile(file, text)) {
            error = "cannot read node key " + file.string();
            return std::nullopt;
        }
        // Trailing line breaks and spaces are dropped, so the newline written on creation or a
        // CRLF does not fail the decode.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        if (!fromHex(text, seed, sizeof seed)) {
            error = "node key " + file.string() + " is damaged";
            return std::nullopt;
        }
    } else {
        fs::create_directories(repoPath, ec);
        randombytes_buf(seed, sizeof seed);
        const std::string why = writeFileAtomically(file, toHex(seed, sizeof seed) + "\n", true);
        if (!why.empty()) {
            // The fresh seed is wiped before a failed write returns.
            sodium_memzero(seed, sizeof seed);
            error = why;
            return std::nullopt;
        }
    }
    NodeKey key;
    crypto_sign_seed_keypair(key._public, key._secret, seed);
    sodium_memzero(seed, sizeof seed);
    // The hex text read from the file spells the seed too, so it is wiped as well.
    sodium_memzero(text.data(), text.size());
    return key;
}

std::string NodeKey::signHex(const std::string &message) const {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(message.data()),
                         message.size(), _secret);
    return toHex(sig, sizeof sig);
}

NodeKey::NodeKey(const NodeKey &other) {
    std::memcpy(_secret, other._secret, sizeof _secret);
    std::memcpy(_public, other._public, sizeof _public);
}

NodeKey &NodeKey::operator=(const NodeKey &other) {
    if (this != &other) {
        std::memcpy(_secret, other._secret, sizeof _secret);
        std::memcpy(_public, other._public, sizeof _public);
    }
    return *this;
}

NodeKey::~NodeKey() {
    sodium_memzero(_secret, sizeof _secret);
}

std::string NodeKey::publicKeyHex() const {
    return toHex(_public, sizeof _public);
}

} // namespace nodecore
