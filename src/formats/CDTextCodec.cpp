/*
 * Holds the table of the six text kinds and computes, stores and checks the CRC that closes each
 * 18-byte pack. sealPack and hasValidCRC both run packCRC over the bytes before crcOffset. A pack
 * sealed here therefore passes the check until one of those bytes changes.
 */
#include "formats/CDTextCodec.h"

#include <boost/crc.hpp>

#include <climits>

namespace CDText
{
const std::array<TextKind, 6> textKinds { {
    { PackType::title, &CDTextStrings::title, "TITLE" },
    { PackType::performer, &CDTextStrings::performer, "PERFORMER" },
    { PackType::songwriter, &CDTextStrings::songwriter, "SONGWRITER" },
    { PackType::composer, &CDTextStrings::composer, "COMPOSER" },
    { PackType::arranger, &CDTextStrings::arranger, "ARRANGER" },
    { PackType::message, &CDTextStrings::message, "MESSAGE" },
} };

std::uint16_t packCRC (const std::uint8_t* bytes, std::size_t count)
{
    // Boost fills its table once, thread-safely, on the first call from either the writer (export
    // thread) or the reader (message thread).
    const auto& table = boost::detail::crc_table_t<16, CHAR_BIT, 0x1021, false>::get_table();

    std::uint16_t crc = 0;
    // Table-driven and most significant bit first: each byte is folded into crc's high byte, and
    // the table supplies the polynomial's share.
    for (std::size_t i = 0; i < count; ++i)
        crc = (std::uint16_t) ((crc << 8) ^ table[((crc >> 8) ^ bytes[i]) & 0xff]);

    return (std::uint16_t) (crc ^ 0xffff);
}

void sealPack (Pack& pack)
{
    const auto crc = packCRC (pack.data(), crcOffset);
    pack[crcOffset] = (std::uint8_t) (crc >> 8);
    pack[crcOffset + 1] = (std::uint8_t) (crc & 0xff);
}

bool hasValidCRC (const Pack& pack)
{
    const auto crc = packCRC (pack.data(), crcOffset);
    return pack[crcOffset] == (crc >> 8) && pack[crcOffset + 1] == (crc & 0xff);
}
} // namespace CDText
