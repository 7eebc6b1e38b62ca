#pragma once

#include <QByteArray>
#include <QString>

namespace tarvola::testing {

// Frames laid out as the indicators' manuals describe them, for the
// families whose manuals give the layout of the bytes and no literal
// example (status bytes, checksums).

// STX, status words A B C, six digits, optional six tare digits, CR, and
// the checksum when `withChecksum`: the low seven bits of all bytes,
// checksum included, add up to 0 (two's complement).
inline QByteArray statusBytesFrame(char a, char b, char c, const QByteArray &weight, const QByteArray &tare,
                                   bool withChecksum)
{
    QByteArray frame = QByteArray("\x02") + a + b + c + weight + tare + '\r';
    if (withChecksum) {
        uint sum = 0;
        for (const char byte : frame) {
            sum += uchar(byte) & 0x7F;
        }
        frame.append(char((-int(sum)) & 0x7F));
    }
    return frame;
}

// STX, sign, six digits, decimal count, XOR of bytes 2 to 9 in two hex
// characters (0-9, A-F), ETX.
inline QByteArray xorFrame(char sign, const QByteArray &digits, char decimals, bool wrongChecksum = false)
{
    const QByteArray body = QByteArray(1, sign) + digits + decimals;
    uchar sum = 0;
    for (const char byte : body) {
        sum ^= uchar(byte);
    }
    if (wrongChecksum) {
        sum ^= 0x01;
    }
    return QByteArray("\x02") + body + QByteArray::number(sum >> 4, 16).toUpper() +
           QByteArray::number(sum & 0x0F, 16).toUpper() + '\x03';
}

// The bytes a 7-bit even-parity line puts on the wire, as an 8-bit port
// reads them: bit 7 is the parity bit.
inline QByteArray withEvenParityBit(const QByteArray &bytes)
{
    QByteArray out = bytes;
    for (char &byte : out) {
        if (__builtin_popcount(uchar(byte) & 0x7F) % 2 == 1) {
            byte = char(uchar(byte) | 0x80);
        }
    }
    return out;
}

} // namespace tarvola::testing
