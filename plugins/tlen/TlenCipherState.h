#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The cipher of the Tlen stream: AES-128 (FIPS-197) in cipher block chaining mode, one chain for each direction,
// each running on from packet to packet for the whole connection. The session key and the send IV are drawn from
// the system's cryptographically secure generator.
//
// One state serves one connection. The receive chain belongs to the thread that handles the connection's events;
// the send chain is shared by every sender, which must hold the stream's send lock around a packet's encryption
// and its hand-over to the connection.
class TlenCipherState
{
public:
    using Block = std::array<uint8_t, 16>;

    // Builds the shared tables on the first call of the process, then expands `sessionKey` for both directions.
    void AesSetKey();
    void AesEncryptBlock(const uint8_t* input, uint8_t* output) const;
    void AesDecryptBlock(const uint8_t* input, uint8_t* output) const;

    // output = E(input xor send chain); the send chain becomes output. Input and output may be the same place.
    void CbcEncryptBlock(const uint8_t* input, uint8_t* output);
    // output = D(input) xor receive chain; the receive chain becomes the input as it was received.
    void CbcDecryptBlock(const uint8_t* input, uint8_t* output);
    // CbcDecryptBlock over `blocks` blocks in place, several blocks' rounds interleaved: in this direction no block
    // waits for the one before it.
    void CbcDecrypt(uint8_t* data, size_t blocks);

    // 16 bytes from the system's cryptographically secure generator; false when it gave none.
    static bool FillRandom16(uint8_t* area);

    Block sessionKey{};
    Block sendChain{};
    Block receiveChain{};

private:
    static constexpr int kRounds = 10;
    std::array<uint32_t, 4 * (kRounds + 1)> m_encryptKeys{};
    std::array<uint32_t, 4 * (kRounds + 1)> m_decryptKeys{};
};
