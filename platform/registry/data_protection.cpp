/*
 * Seals a caller's data under the user key with AES-256-GCM and opens it again. CryptProtectData
 * packs the description and the data into one plain text and encrypts it under a fresh random
 * nonce; CryptUnprotectData checks size and magic, decrypts, and splits the plain text again. Both
 * build the associated data in the same way, so a blob opens only with the same key and entropy.
 * The results are LocalAlloc blocks that pass to the caller.
 */
#include "platform/registry/data_protection.h"

#include <climits>
#include <cstring>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <vector>

#include "platform/core/localmem.h"
#include "platform/core/secure_random.h"
#include "platform/registry/user_key.h"

// A protected blob: the magic "BVP1", a 12-byte nonce, the cipher text and a
// 16-byte tag. The plain text is the description's length in UTF-16 units (4
// bytes, little-endian), the description and the data. The magic and the
// entropy are authenticated with it.
namespace {

constexpr BYTE kMagic[4] = {'B', 'V', 'P', '1'};
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// 4 + 12 + 16 = 32 bytes that a blob has beyond its plain text.
constexpr size_t kOverhead = sizeof kMagic + kNonceSize + kTagSize;
// Room left under the cipher's int lengths.
constexpr size_t kMaxPlainSize = INT_MAX - 64;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Wipes the key bytes when it goes out of scope, so early returns need no clean-up of their own.
struct CleansedKey {
    platform::registry::UserKey bytes;
    ~CleansedKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Null entropy and empty entropy give the same bytes, the magic alone, and so are interchangeable.
std::vector<BYTE> AssociatedData(const DATA_BLOB* entropy) {
    std::vector<BYTE> aad(kMagic, kMagic + sizeof kMagic);
    if (entropy && entropy->pbData)
        aad.insert(aad.end(), entropy->pbData, entropy->pbData + entropy->cbData);
    return aad;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Fills the output blob only once the allocation has succeeded; on failure it is left as it was.
BOOL HandOut(const BYTE* bytes, size_t size, DATA_BLOB* out) {
    auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, size));
    if (!block)
        return FALSE;
    if (size)
        std::memcpy(block, bytes, size);
    out->pbData = block;
    out->cbData = static_cast<DWORD>(size);
    return TRUE;
}

// Runs the cipher over the whole input in one direction; false when a step
// fails (for decryption: the tag does not match).
bool RunCipher(bool encrypt, const CleansedKey& key, const BYTE* nonce, const std::vector<BYTE>& aad,
               const BYTE* input, size_t size, BYTE* output, BYTE* tag) {
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce set. The update with no output buffer feeds in the associated data.
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.bytes.data(), nonce, encrypt) != 1 ||
        EVP_CipherUpdate(ctx.get(), nullptr, &length, aad.data(), static_cast<int>(aad.size())) != 1)
        return false;
    if (size > 0 && EVP_CipherUpdate(ctx.get(), output, &length, input, static_cast<int>(size)) != 1)
        return false;
    // Decryption needs the expected tag before the final step, which does the comparison. Output
    // is already written by then, so callers must discard it when this function returns false.
    if (!encrypt && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) != 1)
        return false;
    if (EVP_CipherFinal_ex(ctx.get(), output + size, &length) != 1)
        return false;
    // When encrypting, the tag exists only after the final step.
    return !encrypt || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
}

std::optional<CleansedKey> TheKey() {
    auto key = platform::registry::LoadUserKey();
    if (!key)
        return std::nullopt;
    CleansedKey cleansed{*key};
    // The loaded copy is wiped at once; the wrapped copies wipe themselves.
    OPENSSL_cleanse(key->data(), key->size());
    return cleansed;
}

} // namespace

BOOL CryptProtectData(DATA_BLOB* in, LPCWSTR description, DATA_BLOB* entropy, LPVOID /*reserved*/,
                      CRYPTPROTECT_PROMPTSTRUCT* /*prompt*/, DWORD /*flags*/, DATA_BLOB* out) {
    if (!in || !out || (!in->pbData && in->cbData > 0))
        return Fail(ERROR_INVALID_PARAMETER);
    std::u16string_view text = description ? std::u16string_view(description) : std::u16string_view();
    std::vector<BYTE> plain;
    for (int i = 0; i < 4; ++i)
        plain.push_back(static_cast<BYTE>(text.size() >> (8 * i)));
    for (char16_t c : text) {
        plain.push_back(static_cast<BYTE>(c & 0xFF));
        plain.push_back(static_cast<BYTE>(c >> 8));
    }
    plain.insert(plain.end(), in->pbData, in->pbData + in->cbData);
    // Keeps the size within the int that RunCipher casts it to.
    if (plain.size() > kMaxPlainSize)
        return Fail(ERROR_INVALID_PARAMETER);
    auto key = TheKey();
    if (!key)
        return Fail(ERROR_ACCESS_DENIED);

    // A 3-unit description and 5 data bytes make 4 + 6 + 5 = 15 plain bytes and a blob of 47.
    std::vector<BYTE> blob(kOverhead + plain.size());
    std::memcpy(blob.data(), kMagic, sizeof kMagic);
    BYTE* nonce = blob.data() + sizeof kMagic;
    BYTE* cipher = nonce + kNonceSize;
    BYTE* tag = cipher + plain.size();
    if (!platform::FillSecureRandom(nonce, kNonceSize) ||
        !RunCipher(true, *key, nonce, AssociatedData(entropy), plain.data(), plain.size(), cipher, tag))
        return Fail(ERROR_INVALID_DATA);
    OPENSSL_cleanse(plain.data(), plain.size());
    return HandOut(blob.data(), blob.size(), out);
}

BOOL CryptUnprotectData(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy, LPVOID /*reserved*/,
                        CRYPTPROTECT_PROMPTSTRUCT* /*prompt*/, DWORD /*flags*/, DATA_BLOB* out) {
    // Cleared first, so the caller finds null after any failure.
    if (description)
        *description = nullptr;
    if (!in || !out || (!in->pbData && in->cbData > 0))
        return Fail(ERROR_INVALID_PARAMETER);
    // The shortest blob is 36 bytes: the overhead and an empty description's length. Testing the
    // size first keeps memcmp and the subtraction within bounds.
    if (in->cbData < kOverhead + 4 || std::memcmp(in->pbData, kMagic, sizeof kMagic) != 0 ||
        in->cbData - kOverhead > kMaxPlainSize)
        return Fail(ERROR_INVALID_DATA);
    auto key = TheKey();
    if (!key)
        return Fail(ERROR_ACCESS_DENIED);

    const BYTE* nonce = in->pbData + sizeof kMagic;
    const BYTE* cipher = nonce + kNonceSize;
    size_t size = in->cbData - kOverhead;
    BYTE tag[kTagSize];
    std::memcpy(tag, cipher + size, kTagSize);
    std::vector<BYTE> plain(size);
    if (!RunCipher(false, *key, nonce, AssociatedData(entropy), cipher, size, plain.data(), tag))
        return Fail(ERROR_INVALID_DATA);

    size_t units = 0;
    for (int i = 0; i < 4; ++i)
        units |= static_cast<size_t>(plain[i]) << (8 * i);
    // Dividing the room instead of doubling the count avoids overflow. With 15 plain bytes at most
    // (15 - 4) / 2 = 5 units fit.
    if (units > (size - 4) / 2)
        return Fail(ERROR_INVALID_DATA);
    // For 3 units the data starts at byte 10, and 15 - 4 - 6 = 5 bytes remain.
    const BYTE* data = plain.data() + 4 + 2 * units;
    size_t dataSize = size - 4 - 2 * units;
    if (description) {
        auto* text = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (units + 1) * sizeof(WCHAR)));
        if (!text)
            return FALSE;
        for (size_t i = 0; i < units; ++i)
            text[i] = static_cast<WCHAR>(plain[4 + 2 * i] | plain[5 + 2 * i] << 8);
        text[units] = 0;
        *description = text;
    }
    BOOL ok = HandOut(data, dataSize, out);
    OPENSSL_cleanse(plain.data(), plain.size());
    // The description is taken back when the data cannot be handed out, so a failed call leaves
    // the caller nothing to free.
    if (!ok && description) {
        LocalFree(*description);
        *description = nullptr;
    }
    return ok;
}
