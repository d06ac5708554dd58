#include "protocol/screens/lzwdecoder.h"

namespace sondex {

// Reads row bytes and 12-bit codes. Codes come two to a group of three bytes; a block's
// first code always begins a new group, so the second code of the last group of a block
// (after the code that follows the end code) is dropped when the next row byte is read.
class LzwDecoder::Reader {
public:
    explicit Reader(QByteArrayView data) : m_data(data) {}

    bool readRow(int& row) {
        m_secondPending = false;
        if (m_pos >= m_data.size())
            return false;
        row = byteAt(m_pos++);
        return true;
    }

    bool readCode(int& code) {
        if (m_secondPending) {
            m_secondPending = false;
            if (!m_secondAvailable)
                return false;
            code = m_second;
            return true;
        }
        const qsizetype remaining = m_data.size() - m_pos;
        if (remaining < 2)
            return false;
        const int b0 = byteAt(m_pos);
        const int b1 = byteAt(m_pos + 1);
        code = b0 + 256 * (b1 >> 4);
        // A last group cut after its first code still yields that code: the code after a
        // final end code is all that can stand there.
        m_secondAvailable = remaining >= 3;
        if (m_secondAvailable) {
            m_second = 256 * (b1 & 15) + byteAt(m_pos + 2);
            m_pos += 3;
        } else {
            m_pos += 2;
        }
        m_secondPending = true;
        return true;
    }

private:
    int byteAt(qsizetype i) const { return static_cast<unsigned char>(m_data[i]); }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    bool m_secondPending = false;
    bool m_secondAvailable = false;
    int m_second = 0;
};

LzwDecoder::LzwDecoder() {
    for (int i = 0; i < FirstFreeCode; ++i) {
        m_prefix[i] = 0;
        m_last[i] = static_cast<std::uint8_t>(i);
        m_first[i] = static_cast<std::uint8_t>(i);
        m_length[i] = 1;
    }
}

void LzwDecoder::reset() {
    // Entries 0-255 never change; the others are defined afresh by every reply.
    m_nextCode = FirstFreeCode;
    m_out = nullptr;
    m_outLength = 0;
}

bool LzwDecoder::define(int prefix, int byte) {
    if (m_nextCode >= EndCode)
        return false; // full: decoding goes on with the codes there are
    const int code = m_nextCode++;
    m_prefix[code] = static_cast<std::uint16_t>(prefix);
    m_last[code] = static_cast<std::uint8_t>(byte);
    m_first[code] = m_first[prefix];
    m_length[code] = static_cast<std::uint16_t>(m_length[prefix] + 1);
    return true;
}

bool LzwDecoder::writeCode(int code) {
    const int length = m_length[code];
    if (length > MaxOutput - m_outLength)
        return false;
    // Walk the prefix chain from the last byte back to the first.
    char* out = m_out + m_outLength + length - 1;
    while (code >= FirstFreeCode) {
        *out-- = static_cast<char>(m_last[code]);
        code = m_prefix[code];
    }
    *out = static_cast<char>(code);
    m_outLength += length;
    return true;
}

LzwDecoder::Result LzwDecoder::decompress(QByteArrayView reply) {
    const qsizetype lf = reply.indexOf('\n');
    return decompressData(lf < 0 ? QByteArrayView() : reply.sliced(lf + 1));
}

LzwDecoder::Result LzwDecoder::decompressData(QByteArrayView data) {
    reset();
    Result result;
    result.output.resize(MaxOutput);
    m_out = result.output.data();

    Reader in(data);
    int previousRow = 0;
    auto fail = [&result](Status status) { result.status = status; };

    for (;;) {
        int row = 0;
        if (!in.readRow(row)) {
            // Nothing after the header is an empty reply; after a block that announced
            // another one it is a cut-off reply.
            if (!result.blocks.empty())
                fail(Status::TruncatedInput);
            break;
        }
        if (row < previousRow)
            break; // the blocks go down the screen; a row above ends them

        int code = 0;
        if (!in.readCode(code)) {
            fail(Status::TruncatedInput);
            break;
        }
        if (code == EndCode)
            break; // an empty block ends the blocks
        if (code >= m_nextCode) {
            fail(Status::UndefinedCode);
            break;
        }
        if (!writeCode(code)) {
            fail(Status::OutputTooLong);
            break;
        }

        // The first code of a block defines nothing: no entry joins two blocks.
        bool lastBlock = false;
        int previous = code;
        for (;;) {
            int current = 0;
            if (!in.readCode(current)) {
                fail(Status::TruncatedInput);
                break;
            }
            if (previous == EndCode) {
                if (current == EndCode)
                    lastBlock = true;
                else if (current != NextBlockCode)
                    fail(Status::BadBlockEnd);
                break;
            }
            if (current == EndCode) {
                previous = current;
                continue;
            }
            if (current < m_nextCode) {
                if (!writeCode(current)) {
                    fail(Status::OutputTooLong);
                    break;
                }
                define(previous, m_first[current]);
            } else if (current == m_nextCode) {
                // The code being defined right now: the previous string plus its own first byte.
                define(previous, m_first[previous]);
                if (!writeCode(current)) {
                    fail(Status::OutputTooLong);
                    break;
                }
            } else {
                fail(Status::UndefinedCode);
                break;
            }
            previous = current;
        }
        if (!result.ok())
            break;
        result.blocks.push_back({row, m_outLength});
        previousRow = row;
        if (lastBlock)
            break;
    }

    result.output.truncate(m_outLength);
    m_out = nullptr;
    return result;
}

QString LzwDecoder::describe(Status status) {
    switch (status) {
    case Status::Ok:
        return QStringLiteral("Screen data decoded");
    case Status::TruncatedInput:
        return QStringLiteral("Screen data ends inside a block");
    case Status::UndefinedCode:
        return QStringLiteral("Screen data uses an undefined code");
    case Status::BadBlockEnd:
        return QStringLiteral("Screen data has a malformed block end");
    case Status::OutputTooLong:
        return QStringLiteral("Screen data decodes to more than 32767 bytes");
    }
    return {};
}

} // namespace sondex
