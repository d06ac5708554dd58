#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <vector>

namespace aksim {

// Where the end code of a block falls in its group of two codes. Natural is wherever the
// block's codes put it; the other two re-parse a block (one code of several bytes cut
// short to a single byte) until the end code lands where asked. A block whose codes are
// all single bytes has nothing to cut and keeps its natural alignment.
enum class EndAlignment { Natural, FirstOfGroup, SecondOfGroup };

// One block of a compressed screen: the pixel row it starts at and its bitmap bytes.
struct BitmapBlock {
    int row = 0;
    QByteArray bytes;
};

// Compresses screen blocks the way graphic instruments send them: per block a row byte,
// then 12-bit codes packed two to a group of three bytes (first code = b0 + 256 x high
// nibble of b1, second = 256 x low nibble of b1 + b2), each block starting a new group and
// ending with the end code 4095 followed by 1365 (more blocks) or 4095 (last block). The
// dictionary starts at code 256 once per reply, is shared by all its blocks and stops
// growing at 4094. No entry joins the last code of one block to the first of the next.
class LzwEncoder {
public:
    static constexpr int EndCode = 4095;
    static constexpr int NextBlockCode = 1365;

    explicit LzwEncoder(EndAlignment alignment = EndAlignment::Natural) : m_alignment(alignment) {}

    // The data of one reply (what follows the reply's ending). Empty blocks are skipped.
    QByteArray encode(const QList<BitmapBlock>& blocks);

    // About the last encode(): how many codes the dictionary reached (at most 4095), and
    // for each block whether its end code began a group and how many data codes it took
    // (a block of single-byte codes only cannot be re-parsed into another alignment).
    int nextCode() const { return m_nextCode; }
    const QList<bool>& endCodeFirst() const { return m_endCodeFirst; }
    const QList<int>& blockCodeCounts() const { return m_blockCodeCounts; }

    // Packs two codes into a group of three bytes.
    static void packGroup(QByteArray& out, int first, int second);

private:
    std::vector<int> encodeBlock(const QByteArray& bytes);
    std::vector<int> parse(const QByteArray& bytes, int singleAt, std::vector<int>* lengths);
    void undoTo(int nextCode, size_t added);

    EndAlignment m_alignment;
    QHash<quint32, int> m_dictionary; // (prefix code << 8 | byte) -> code
    std::vector<quint32> m_added;     // keys in the order added, to undo a trial parse
    int m_nextCode = 256;
    QList<bool> m_endCodeFirst;
    QList<int> m_blockCodeCounts;
};

} // namespace aksim
