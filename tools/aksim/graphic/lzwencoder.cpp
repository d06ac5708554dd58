#include "aksim/graphic/lzwencoder.h"

#include <algorithm>

namespace aksim {

namespace {

constexpr int kLastCode = 4094; // the dictionary stops below the end code
// How many single-byte cuts a block tries before it keeps its natural alignment.
constexpr size_t kAlignmentTrials = 256;

quint32 key(int prefix, unsigned char byte) {
    return (static_cast<quint32>(prefix) << 8) | byte;
}

} // namespace

void LzwEncoder::packGroup(QByteArray& out, int first, int second) {
    out.append(static_cast<char>(first & 0xFF));
    out.append(static_cast<char>(((first >> 8) << 4) | (second >> 8)));
    out.append(static_cast<char>(second & 0xFF));
}

QByteArray LzwEncoder::encode(const QList<BitmapBlock>& blocks) {
    m_dictionary.clear();
    m_added.clear();
    m_nextCode = 256;
    m_endCodeFirst.clear();
    m_blockCodeCounts.clear();

    QList<const BitmapBlock*> present;
    for (const BitmapBlock& block : blocks) {
        if (!block.bytes.isEmpty())
            present.append(&block);
    }

    QByteArray out;
    for (qsizetype b = 0; b < present.size(); ++b) {
        const BitmapBlock& block = *present[b];
        out.append(static_cast<char>(block.row & 0xFF));
        std::vector<int> codes = encodeBlock(block.bytes);
        m_endCodeFirst.append(codes.size() % 2 == 0);
        m_blockCodeCounts.append(static_cast<int>(codes.size()));
        codes.push_back(EndCode);
        codes.push_back(b + 1 < present.size() ? NextBlockCode : EndCode);
        // An odd count leaves the last group's second code unused.
        if (codes.size() % 2 == 1)
            codes.push_back(0);
        for (size_t i = 0; i < codes.size(); i += 2)
            packGroup(out, codes[i], codes[i + 1]);
    }
    return out;
}

std::vector<int> LzwEncoder::encodeBlock(const QByteArray& bytes) {
    const int startCode = m_nextCode;
    const size_t startAdded = m_added.size();
    std::vector<int> lengths;
    std::vector<int> codes = parse(bytes, -1, &lengths);
    if (m_alignment == EndAlignment::Natural)
        return codes;
    const bool wantEven = m_alignment == EndAlignment::FirstOfGroup;
    auto aligned = [wantEven](const std::vector<int>& c) { return (c.size() % 2 == 0) == wantEven; };
    if (aligned(codes))
        return codes;
    // Cutting a code of several bytes down to its first byte changes the parse from there
    // on; the last such codes are tried first, so that the least of the block changes.
    std::vector<int> cuts;
    for (int i = static_cast<int>(lengths.size()) - 1; i >= 0 && cuts.size() < kAlignmentTrials; --i) {
        if (lengths[static_cast<size_t>(i)] > 1)
            cuts.push_back(i);
    }
    for (int cut : cuts) {
        undoTo(startCode, startAdded);
        codes = parse(bytes, cut, nullptr);
        if (aligned(codes))
            return codes;
    }
    undoTo(startCode, startAdded);
    return parse(bytes, -1, nullptr);
}

std::vector<int> LzwEncoder::parse(const QByteArray& bytes, int singleAt, std::vector<int>* lengths) {
    std::vector<int> codes;
    int current = static_cast<unsigned char>(bytes[0]);
    qsizetype start = 0;
    for (qsizetype i = 1; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (static_cast<int>(codes.size()) != singleAt) {
            const auto found = m_dictionary.constFind(key(current, byte));
            if (found != m_dictionary.constEnd()) {
                current = *found;
                continue;
            }
        }
        codes.push_back(current);
        if (lengths)
            lengths->push_back(static_cast<int>(i - start));
        start = i;
        // The decoder defines a code for every code after a block's first, so a string
        // already known still takes a number; only the first number is looked up.
        if (m_nextCode <= kLastCode) {
            const quint32 k = key(current, byte);
            if (!m_dictionary.contains(k)) {
                m_dictionary.insert(k, m_nextCode);
                m_added.push_back(k);
            }
            ++m_nextCode;
        }
        current = byte;
    }
    codes.push_back(current);
    if (lengths)
        lengths->push_back(static_cast<int>(bytes.size() - start));
    return codes;
}

void LzwEncoder::undoTo(int nextCode, size_t added) {
    while (m_added.size() > added) {
        m_dictionary.remove(m_added.back());
        m_added.pop_back();
    }
    m_nextCode = nextCode;
}

} // namespace aksim
