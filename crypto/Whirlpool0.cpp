/*
 * Computes the Whirlpool-0 hash. TWhirlpool0 collects input into 64-byte blocks and feeds each
 * full block to compress. compress runs ten rounds of a dedicated block cipher built from tables
 * that makeTables fills at compile time, chaining the blocks Miyaguchi-Preneel style. Final pads
 * the message, appends its bit length and writes the eight state words out big-endian. Whirlpool0
 * at the end does one Add and one Final over a whole byte array.
 */
#include "Whirlpool0.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

// The pseudo-random S-box of the 2000 design; row r-1 of eight bytes is the
// round constant of round r.
constexpr uint8_t kSBox[256] = {
    0x68, 0xd0, 0xeb, 0x2b, 0x48, 0x9d, 0x6a, 0xe4, 0xe3, 0xa3, 0x56, 0x81, 0x7d, 0xf1, 0x85, 0x9e,
    0x2c, 0x8e, 0x78, 0xca, 0x17, 0xa9, 0x61, 0xd5, 0x5d, 0x0b, 0x8c, 0x3c, 0x77, 0x51, 0x22, 0x42,
    0x3f, 0x54, 0x41, 0x80, 0xcc, 0x86, 0xb3, 0x18, 0x2e, 0x57, 0x06, 0x62, 0xf4, 0x36, 0xd1, 0x6b,
    0x1b, 0x65, 0x75, 0x10, 0xda, 0x49, 0x26, 0xf9, 0xcb, 0x66, 0xe7, 0xba, 0xae, 0x50, 0x52, 0xab,
    0x05, 0xf0, 0x0d, 0x73, 0x3b, 0x04, 0x20, 0xfe, 0xdd, 0xf5, 0xb4, 0x5f, 0x0a, 0xb5, 0xc0, 0xa0,
    0x71, 0xa5, 0x2d, 0x60, 0x72, 0x93, 0x39, 0x08, 0x83, 0x21, 0x5c, 0x87, 0xb1, 0xe0, 0x00, 0xc3,
    0x12, 0x91, 0x8a, 0x02, 0x1c, 0xe6, 0x45, 0xc2, 0xc4, 0xfd, 0xbf, 0x44, 0xa1, 0x4c, 0x33, 0xc5,
    0x84, 0x23, 0x7c, 0xb0, 0x25, 0x15, 0x35, 0x69, 0xff, 0x94, 0x4d, 0x70, 0xa2, 0xaf, 0xcd, 0xd6,
    0x6c, 0xb7, 0xf8, 0x09, 0xf3, 0x67, 0xa4, 0xea, 0xec, 0xb6, 0xd4, 0xd2, 0x14, 0x1e, 0xe1, 0x24,
    0x38, 0xc6, 0xdb, 0x4b, 0x7a, 0x3a, 0xde, 0x5e, 0xdf, 0x95, 0xfc, 0xaa, 0xd7, 0xce, 0x07, 0x0f,
    0x3d, 0x58, 0x9a, 0x98, 0x9c, 0xf2, 0xa7, 0x11, 0x7e, 0x8b, 0x43, 0x03, 0xe2, 0xdc, 0xe5, 0xb2,
    0x4e, 0xc7, 0x6d, 0xe9, 0x27, 0x40, 0xd8, 0x37, 0x92, 0x8f, 0x01, 0x1d, 0x53, 0x3e, 0x59, 0xc1,
    0x4f, 0x32, 0x16, 0xfa, 0x74, 0xfb, 0x63, 0x9f, 0x34, 0x1a, 0x2a, 0x5a, 0x8d, 0xc9, 0xcf, 0xf6,
    0x90, 0x28, 0x88, 0x9b, 0x31, 0x0e, 0xbd, 0x4a, 0xe8, 0x96, 0xa6, 0x0c, 0xc8, 0x79, 0xbc, 0xbe,
    0xef, 0x6e, 0x46, 0x97, 0x5b, 0xed, 0x19, 0xd9, 0xac, 0x99, 0xa8, 0x29, 0x64, 0x1f, 0xad, 0x55,
    0x13, 0xbb, 0xf7, 0x6f, 0xb9, 0x47, 0x2f, 0xee, 0xb8, 0x7b, 0x89, 0x30, 0xd3, 0x7f, 0x76, 0x82,
};

// First row of the circulant diffusion matrix cir(1, 1, 3, 1, 5, 8, 9, 5).
constexpr uint8_t kMatrixRow[8] = {1, 1, 3, 1, 5, 8, 9, 5};
constexpr int kRounds = 10;

// Shift-and-add multiplication: x doubles each step and is reduced by 0x11D when it reaches bit 8.
// Example: gfMul(0x80, 2) doubles 0x80 to 0x100, reduces it to 0x1D, and returns 0x1D.
constexpr uint8_t gfMul(uint8_t a, uint8_t b) // GF(2^8) with polynomial 0x11D
{
    unsigned x = a, r = 0;
    for (; b; b >>= 1) {
        if (b & 1)
            r ^= x;
        x <<= 1;
        if (x & 0x100)
            x ^= 0x11D;
    }
    return uint8_t(r);
}

// The state is eight rows of eight bytes, each row a big-endian 64-bit word.
// Table j maps a byte in column j to its row's contribution after the S-box and
// the matrix; the column shift of the round is the choice of source row.
struct TTables {
    // mix[j][x] is the 64-bit row contribution of byte x standing in column j.
    uint64_t mix[8][256];
    // Indexed by round number 1 to 10; entry 0 stays zero.
    uint64_t roundConst[kRounds + 1];
};

constexpr TTables makeTables()
{
    TTables t{};
    for (int x = 0; x < 256; ++x) {
        uint64_t w = 0;
        for (uint8_t c : kMatrixRow)
            w = (w << 8) | gfMul(kSBox[x], c);
        for (int j = 0; j < 8; ++j)
            t.mix[j][x] = std::rotr(w, 8 * j);
    }
    for (int r = 1; r <= kRounds; ++r) {
        uint64_t w = 0;
        for (int j = 0; j < 8; ++j)
            w = (w << 8) | kSBox[8 * (r - 1) + j];
        t.roundConst[r] = w;
    }
    return t;
}

constexpr TTables kTables = makeTables();

template <int I>
inline uint64_t mixRow(const uint64_t *a)
{
    const auto &m = kTables.mix;
    return m[0][a[I] >> 56] ^ m[1][(a[(I + 7) & 7] >> 48) & 0xFF] ^ m[2][(a[(I + 6) & 7] >> 40) & 0xFF]
        ^ m[3][(a[(I + 5) & 7] >> 32) & 0xFF] ^ m[4][(a[(I + 4) & 7] >> 24) & 0xFF]
        ^ m[5][(a[(I + 3) & 7] >> 16) & 0xFF] ^ m[6][(a[(I + 2) & 7] >> 8) & 0xFF] ^ m[7][a[(I + 1) & 7] & 0xFF];
}

// out := round(in) xor key
template <size_t... I>
inline void roundStep(uint64_t *out, const uint64_t *in, const uint64_t *key, std::index_sequence<I...>)
{
    ((out[I] = mixRow<int(I)>(in) ^ key[I]), ...);
}

inline uint64_t loadBig(const uint8_t *p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    // Reads 8 bytes as a big-endian word whatever the host's byte order.
    return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
}

inline void storeBig(uint8_t *p, uint64_t v)
{
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// Miyaguchi-Preneel over the dedicated block cipher W: H := W[H](m) xor H xor m.
void compress(uint64_t *hash, const uint8_t *block)
{
    constexpr auto rows = std::make_index_sequence<8>();
    uint64_t m[8], key[8], state[8], next[8];
    for (int i = 0; i < 8; ++i) {
        m[i] = loadBig(block + 8 * i);
        key[i] = hash[i];
        // The cipher's first whitening: the state starts as the message xor the chaining value,
        // which also serves as the first round key.
        state[i] = m[i] ^ key[i];
    }
    for (int r = 1; r <= kRounds; ++r) {
        // Only element 0 is set: the round constant is added to row 0 of the key alone, and the
        // other rows get zero.
        const uint64_t rc[8] = {kTables.roundConst[r]};
        // The key advances one round, using the round constant as its own round key.
        roundStep(next, key, rc, rows);
        std::memcpy(key, next, sizeof key);
        // The state round uses the key that was just computed, so the key step must come first.
        roundStep(next, state, key, rows);
        std::memcpy(state, next, sizeof state);
    }
    for (int i = 0; i < 8; ++i)
        hash[i] ^= state[i] ^ m[i];
}

} // namespace

void TWhirlpool0::Add(const void *data, size_t size)
{
    auto p = static_cast<const uint8_t *>(data);
    // Counts bytes, not bits; Final converts the count to bits.
    m_bytes += size;
    if (m_buffered > 0) {
        // Tops up a partly filled buffer first. Example: with 60 bytes buffered, adding 10 takes
        // 4, compresses the full buffer, then keeps the remaining 6.
        const size_t take = std::min(size, sizeof m_buffer - m_buffered);
        std::memcpy(m_buffer + m_buffered, p, take);
        m_buffered += take;
        p += take;
        size -= take;
        // Still not a full block: everything has been buffered and nothing more is done.
        if (m_buffered < sizeof m_buffer)
            return;
        compress(m_hash, m_buffer);
        m_buffered = 0;
    }
    // Whole blocks are compressed straight from the input without copying.
    for (; size >= sizeof m_buffer; p += sizeof m_buffer, size -= sizeof m_buffer)
        compress(m_hash, p);
    std::memcpy(m_buffer, p, size);
    m_buffered = size;
}

TWhirlpool0::TDigest TWhirlpool0::Final()
{
    // A 1 bit, zeros, and the length in bits as a 256-bit big-endian number.
    m_buffer[m_buffered++] = 0x80;
    // The length takes bytes 32 to 63, so once more than 32 bytes are in use it cannot fit. The
    // rest of the block is zero-padded and compressed, and the length goes into a fresh block.
    // Example: 40 message bytes plus 0x80 makes 41, which needs a second block.
    if (m_buffered > 32) {
        std::memset(m_buffer + m_buffered, 0, sizeof m_buffer - m_buffered);
        compress(m_hash, m_buffer);
        m_buffered = 0;
    }
    // Bytes up to 48 are zero, so the upper half of the 256-bit length is always zero.
    std::memset(m_buffer + m_buffered, 0, 48 - m_buffered);
    // The bit count is 8 × m_bytes as a 128-bit number: the high word takes the top 3 bits of the
    // byte count and the low word takes the rest shifted left by 3.
    storeBig(m_buffer + 48, m_bytes >> 61);
    storeBig(m_buffer + 56, m_bytes << 3);
    compress(m_hash, m_buffer);

    TDigest digest;
    for (int i = 0; i < 8; ++i)
        storeBig(digest.data() + 8 * i, m_hash[i]);
    return digest;
}

QByteArray Whirlpool0(const QByteArray &data)
{
    TWhirlpool0 h;
    h.Add(data.constData(), size_t(data.size()));
    const auto digest = h.Final();
    return QByteArray(reinterpret_cast<const char *>(digest.data()), digest.size());
}
