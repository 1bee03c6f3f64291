#pragma once
// Whirlpool-0, the first (2000) version of the Whirlpool hash. The key of every
// stored encrypted text is derived with it; the later versions (OpenSSL's
// WHIRLPOOL among them) give other digests and would not read those texts.
#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>

class TWhirlpool0 {
public:
    static constexpr int DigestSize = 64;
    using TDigest = std::array<uint8_t, DigestSize>;

    void Add(const void *data, size_t size);
    // Pads, finishes and returns the digest; the object is spent afterwards.
    TDigest Final();

private:
    uint64_t m_hash[8] = {};
    uint8_t m_buffer[64];
    size_t m_buffered = 0;
    uint64_t m_bytes = 0; // message length so far
};

QByteArray Whirlpool0(const QByteArray &data);
