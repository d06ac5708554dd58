#include "windows/sampler5125/filterpasses.h"

#include "platform/grid/recordgrid.h"
#include "protocol/replywords.h"
#include "protocol/vqsondex.h"
#include "windows/framework/requests/requestqueue.h"

#include <functional>
#include <variant>

namespace talvex::windows::sampler5125 {

namespace {

const QString kReadError = QStringLiteral("Error receiving filter list ");
const QString kSendError = QStringLiteral("Error send filter list ");

// What one attempt of a pass did: its position is done, it asks for another try, or the
// pass gives up.
enum class Attempt { Done, Retry, GiveUp };

// One pass over positions 1 to `positions` on a budget of `budget` attempts.
struct RegisterPass {
    int positions = 0;
    int budget = 0;
    // An attempt over the budget is not made; otherwise it is made, and the pass fails
    // whatever its reply was.
    bool testBeforeRequest = false;
    // The request of a position's attempt, or what the attempt did without one.
    std::function<std::variant<sondex::Request, Attempt>(int position)> request;
    // What the attempt did, by its reply word.
    std::function<Attempt(int position, const QString& reply)> judge;
};

Task<bool> runPasses(RequestQueue& queue, const QList<RegisterPass>& passes) {
    for (const RegisterPass& pass : passes) {
        int used = 0;
        for (int i = 1; i <= pass.positions; ++i) {
            for (;;) {
                if (pass.testBeforeRequest && used >= pass.budget)
                    co_return false;
                const std::variant<sondex::Request, Attempt> asked = pass.request(i);
                const sondex::Request* request = std::get_if<sondex::Request>(&asked);
                QString reply;
                if (request)
                    reply = co_await queue.request(*request);
                // The attempt over the budget fails the pass before its reply is looked at.
                if (++used > pass.budget)
                    co_return false;
                const Attempt outcome = request ? pass.judge(i, reply) : std::get<Attempt>(asked);
                if (outcome == Attempt::GiveUp)
                    co_return false;
                if (outcome == Attempt::Done)
                    break;
            }
        }
    }
    co_return true;
}

// A blank-flag block has its 16 flags whatever the positions; the budget follows the
// positions all the same.
int positionsOf(const ColumnBlock& block, int positions) {
    return block.kind == CellKind::Blank ? kBlankFlags : positions;
}

RegisterPass readPass(const InstrumentLink& link, platform::RecordGrid& grid, const ColumnBlock& block,
                      int positions) {
    const auto setCell = [&grid, block](int row, const QString& text) {
        if (row < grid.Rows())
            grid.setTextMatrix(row, block.column, text);
    };
    RegisterPass pass;
    pass.positions = positionsOf(block, positions);
    pass.budget = 4 * positions;
    pass.request = [block](int i) -> std::variant<sondex::Request, Attempt> {
        return sondex::Request{sondex::akAREG, block.base + i, {}};
    };
    pass.judge = [&link, block, setCell](int i, const QString& reply) {
        const QVariant value = link.PRCValue();
        // The control has taken no register value yet: nothing to show for this flag.
        if (block.kind == CellKind::Blank && (!value.isValid() || value.toString().isEmpty()))
            return Attempt::Done;
        if (reply != sondex::replywords::Ok)
            return Attempt::Retry;
        const QString text = value.toString();
        switch (block.kind) {
        case CellKind::Type:
            if (const std::optional<QString> cell = typeFromValue(text))
                setCell(i, *cell);
            break;
        case CellKind::Text:
            setCell(i, trimmedLeft(text));
            break;
        case CellKind::Blank:
            setCell(i, blankFromValue(text));
            setCell(i + kBlankFlags, blankFromValue(text));
            break;
        }
        return Attempt::Done;
    };
    return pass;
}

RegisterPass sendPass(const platform::RecordGrid& grid, const ColumnBlock& block, int positions) {
    RegisterPass pass;
    pass.positions = positionsOf(block, positions);
    pass.budget = 4 * positions;
    // The blank flags' budget is never overdrawn: an attempt past it is not sent.
    pass.testBeforeRequest = block.kind == CellKind::Blank;
    pass.request = [&grid, block](int i) -> std::variant<sondex::Request, Attempt> {
        if (i >= grid.Rows())
            return Attempt::Done;
        const QString text = grid.TextMatrix(i, block.column);
        const int prc = block.base + i;
        if (block.kind == CellKind::Blank)
            return sondex::Request{sondex::akEREG, prc, blankToValue(text)};
        // Such a cell could forge a frame on the line.
        if (holdsControlCharacter(text))
            return Attempt::GiveUp;
        if (block.kind == CellKind::Text)
            return sondex::Request{sondex::akEREG, prc, text};
        // An empty Type cell has no code: the position is passed over.
        const std::optional<int> code = typeToValue(text);
        if (!code)
            return Attempt::Done;
        return sondex::Request{sondex::akEREG, prc, *code};
    };
    pass.judge = [](int, const QString& reply) {
        return reply == sondex::replywords::Ok ? Attempt::Done : Attempt::Retry;
    };
    return pass;
}

} // namespace

Task<bool> readColumns(RequestQueue& queue, platform::RecordGrid& grid, const QList<ColumnBlock>& blocks,
                       int positions) {
    QList<RegisterPass> passes;
    for (const ColumnBlock& block : blocks)
        passes << readPass(queue.results(), grid, block, positions);
    co_return co_await runPasses(queue, passes);
}

Task<bool> sendColumns(RequestQueue& queue, platform::RecordGrid& grid, const QList<ColumnBlock>& blocks,
                       int positions) {
    QList<RegisterPass> passes;
    for (const ColumnBlock& block : blocks)
        passes << sendPass(grid, block, positions);
    co_return co_await runPasses(queue, passes);
}

Task<FilterOutcome> readSequentialFilterList(RequestQueue& queue, platform::RecordGrid& grid, int positions) {
    const bool read = co_await readColumns(queue, grid, kSequentialColumns, positions);
    co_return read ? FilterOutcome{QStringLiteral("Filter list retrieved "), true}
                   : FilterOutcome{kReadError, false};
}

Task<FilterOutcome> sendSequentialFilterList(RequestQueue& queue, platform::RecordGrid& grid, int positions) {
    const bool sent = co_await sendColumns(queue, grid, kSequentialColumns, positions);
    co_return sent ? FilterOutcome{QStringLiteral("Filter list sent "), true}
                   : FilterOutcome{kSendError, false};
}

// A failed read or send posts the sequential sampler's quiet entries: a half-written
// instrument is not left unreported.
Task<FilterOutcome> readChannelList(RequestQueue& queue, platform::RecordGrid& grid, int channels) {
    const bool read = co_await readColumns(queue, grid, kChannelColumns, channels);
    co_return read ? FilterOutcome{} : FilterOutcome{kReadError, false};
}

Task<FilterOutcome> sendChannelList(RequestQueue& queue, platform::RecordGrid& grid, int channels) {
    const bool sent = co_await sendColumns(queue, grid, kChannelColumns, channels);
    co_return sent ? FilterOutcome{QStringLiteral("Filter list sent "), true}
                   : FilterOutcome{kSendError, false};
}

} // namespace talvex::windows::sampler5125
