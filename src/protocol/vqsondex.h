#pragma once

#include "platform/line/serialline.h"
#include "protocol/akenums.h"
#include "protocol/propertybag.h"
#include "protocol/replyparse.h"
#include "protocol/sondex_global.h"
#include "protocol/sondexerror.h"

#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QListWidget;
class QTextEdit;

namespace sondex {

class ProtocolProbe;
struct ScreenOutcome;
class TextScreen;
class GraphicScreen;

// One request, as start() takes it: the command and the arguments its member takes (AREG:
// PRC; EREG: PRC and Value; SFXX: FunctionCode; ASTO: nRecords and ASTOType; SSTO: Action;
// LDHD: Index; KEYB: KeyString; AKNone: RawOutput's OutputData and Wait).
struct Request {
    AKCommandType command = AKNone;
    QVariant first;
    QVariant second;
};

// How a host reaches a member through the automation surface.
enum class DispatchKind { Method = 1, PropertyGet = 2, PropertyPut = 4, PropertyPutRef = 8 };

// The protocol control of one instrument window: it speaks the AK request/response
// protocol to one instrument over the serial or modem line its host opens and binds with
// CommControl, and mirrors the instrument's screen inside its own rectangle.
//
// Creating one: a host window creates its control through the load path with the stored
// properties of its design, `VQSondex::create(bag, parent)` (or construct and call
// LoadProperties). A control constructed and never loaded is a new control: its reply
// ending is empty until its properties are first saved or loaded.
//
// Requests complete through events: start() writes a request's frame and returns, and the
// request ends with requestFinished once its reply is complete or its wait is over (silence
// for TimeOut milliseconds, at most ten TimeOuts in all; SCRF: 16 quiet polls of 100 ms;
// LPRC: 20 seconds). After a request that ended in "Time Out" the next one is written only
// once the line has been quiet for one TimeOut (a late reply is thrown away, not taken for
// the next request's). Each wait is judged only once what the line holds has been read, so a
// reply that came while the thread was held up (a modal dialog, a slow disk) ends its request
// however long the hold. That is the one request path: the command members of the automation
// surface, for outside callers, start the same request and let the platform's waiter run
// events until it has ended. Both give "OK", "SE", "Error" or "Time Out" (replywords.h;
// SCRF: the number of bytes received). Results are read from the result members after "OK".
// A request started while another one of the same control is pending is refused with
// "Error" (LastError says why) and sends nothing.
//
// Errors that reach the caller (argument conversion, the property bag, a list index) are
// raised as SondexError; the reply parse never raises.
//
// Everything runs on the user-interface thread.
class SONDEX_EXPORT VQSondex : public QWidget {
    Q_OBJECT
public:
    // A new control with the initial state (never loaded).
    explicit VQSondex(QWidget* parent = nullptr);
    // A control created from its host window's stored properties.
    static VQSondex* create(const PropertyBag& bag, QWidget* parent = nullptr);
    ~VQSondex() override;

    // Stored properties: "StationNumber", "Channel1", "Channel2", "End1", "End2", "End3",
    // "g_Timeout", "Rows", "Cols", "UpdateType", "GraphicCompression".
    void LoadProperties(const PropertyBag& bag);
    void SaveProperties(PropertyBag& bag);

    // --- The members of the automation interface, in its order ---
    void ParseResponse(const QString& myinput = QString());
    // Binds the host's line; rebinding releases the line bound before. A null line leaves
    // the control bound to nothing: sends do nothing, SCRF and LPRC fail.
    bool CommControl(talvex::platform::SerialLine* cControl);
    // The same for an object reference; an object that is not a line is a type mismatch.
    bool CommControl(QObject* cControl);
    // Writes the text as it is: input waiting from before is thrown away and the receive
    // buffer emptied first. Runs no events.
    void SendData(const QString& Data);
    AKConnectionType ConnectionType() const { return m_connectionType; }
    QString AREG(const QVariant& PRC);
    bool Complete() const { return m_complete; }
    int StationNumber() const { return m_stationNumber; }
    // A reply already partly read is read again from its start for the new station.
    void setStationNumber(int value) {
        m_stationNumber = value;
        m_scan = {};
    }
    int Channel1() const { return m_channel1; }
    void setChannel1(int value) { m_channel1 = value; }
    int Channel2() const { return m_channel2; }
    void setChannel2(int value) { m_channel2 = value; }
    QVariant response() const { return m_response; }
    // Value must be given (a missing one raises the argument-not-optional error).
    QString EREG(const QVariant& PRC, const QVariant& Value = QVariant());
    QString SFXX(const QVariant& FunctionCode);
    // Assigning an ending code does not rebuild the reply ending; the next save or load does.
    int End1() const { return m_end1; }
    void setEnd1(int value) { m_end1 = value; }
    int End2() const { return m_end2; }
    void setEnd2(int value) { m_end2 = value; }
    int End3() const { return m_end3; }
    void setEnd3(int value) { m_end3 = value; }
    QString ASTO(const QVariant& nRecords, int ASTOType = vqStart);
    QString SSTO(const QVariant& Action);
    QString SCUP();
    void ScreenControl(QObject* cControl);
    QString SCRF();
    void PRCListControl(QObject* cControl);
    QString LPRC();
    QString KEYB(const QString& KeyString);
    int TimeOut() const { return m_timeOut; }
    // Taken only from 1000 to 10000; any other value is ignored.
    void setTimeOut(int value);
    int ResponseTime() const { return m_responseTime; }
    QString AKID();
    QString InstrumentType() const { return m_instrumentType; }
    QString SoftwareVersion() const { return m_softwareVersion; }
    QString Text() const;
    void setText(const QString& text);
    qint16 Rows() const { return m_rows; }
    void setRows(qint16 value);
    qint16 Cols() const { return m_cols; }
    void setCols(qint16 value);
    int ScreenType() const { return m_screenType; }
    void setScreenType(int value);
    int GraphicCompression() const { return m_graphicCompression; }
    void setGraphicCompression(int value) { m_graphicCompression = value; }
    QString CRSR();
    bool CursorOn() const;
    bool CursorEdit() const;
    qint16 CursorCX() const;
    qint16 CursorCY() const;
    QString LCFG();
    QVariant InstrumentConfiguration() const { return QVariant::fromValue(m_instrumentConfiguration); }
    // List results: with vqDelimited one text, with any other list type a QStringList.
    QVariant PRCList(int ListType = vqDelimited) const;
    QString LSAV();
    QVariant SAVPrcList(int ListType = vqDelimited) const;
    QString LDAT();
    QString LDHD(qint16 Index);
    // Index 0 to 10; any other raises the subscript-out-of-range error.
    QVariant Headers(qint16 Index, int ListType = vqDelimited) const;
    QVariant PRCValue() const { return m_prcValue; }
    QVariant Records(int ListType = vqDelimited) const;
    QVariant PRC() const { return QVariant::fromValue(m_prc); }
    QVariant TextScreen(int ListType = vqDelimited, const QVariant& Delimiter = QStringLiteral("\n")) const;
    // Unframed output. With Wait false it returns after one pass of the event loop with
    // the reply word the previous command left.
    QVariant RawOutput(const QString& OutputData, bool Wait);
    qint16 RecordCount() const { return m_recordCount; }
    QVariant StoragePRC() const { return QVariant::fromValue(m_storagePRC); }
    // The value converted to 16 bits (type-mismatch or overflow error otherwise).
    void setStoragePRC(const QVariant& value);
    QVariant StorageDefs(int ListType = vqDelimited) const;
    // The screen font. The let form copies the given font's family only; the set form
    // takes the whole font. In text mode both resize the control.
    QFont Font() const;
    void letFont(const QFont& font);
    void setFontObject(const QFont& font);

    // --- The asynchronous core ---
    // Starts a request: its frame is built and written (requestStarted), and the request ends
    // later, from the event loop, with requestFinished (never inside this call). After a
    // request that ended in "Time Out" the write waits until the line has been quiet for one
    // TimeOut, at most ten TimeOuts; what arrives meanwhile is thrown away. False when another
    // request is pending: then nothing is sent and no signal follows. Raises SondexError where
    // the member would (an argument that cannot be converted; SCRF or LPRC without a line).
    bool start(const Request& request);
    bool requestPending() const { return m_busy; }
    // Drops the request started with start() (written or still waiting to be): it ends
    // without its signal and the control is free again; what its reply brings later is not
    // taken for another request's.
    void abandonRequest();

    // --- Outside the interface ---
    // The received text one reply may take; past it the command ends with "Error".
    static constexpr int MaxReceive = 1024 * 1024;
    // The error of the last failed parse or refused command.
    ErrorInfo LastError() const { return m_lastError; }
    int CurrentCommand() const { return m_currentCommand; }
    QString ReplyEnding() const { return m_replyEnding; }
    talvex::platform::SerialLine* boundLine() const { return m_saxComm; }

    // --- The automation surface ---
    // Member names in interface order, and the dispatch identifier of a name (names are
    // compared without regard to case).
    static QStringList memberNames();
    static std::optional<int> dispatchId(const QString& name);
    // What an object browser shows of a member: its help string (empty when it has none)
    // and whether property browsers leave it out.
    static QString memberHelp(const QString& name);
    static bool memberHidden(const QString& name);
    // Calls a member by dispatch identifier or by name. Methods and getters accept Method
    // and PropertyGet; PropertyPut assigns the last argument to a read-write property;
    // PropertyPutRef is the set form of Font. Object arguments are QObject pointers held in
    // the variant. Errors are raised as SondexError.
    QVariant Invoke(int dispid, DispatchKind kind, const QVariantList& args = {});
    QVariant Invoke(const QString& name, DispatchKind kind, const QVariantList& args = {});

Q_SIGNALS:
    // A request's frame has been written to the line.
    void requestStarted(int command);
    // A request has ended with its reply word ("OK", "SE", "Error", "Time Out"; a full
    // screen that was shown: its byte count after a blank).
    void requestFinished(int command, const QString& word);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A graphic screen is painted from the picture the screen component keeps.
    void paintEvent(QPaintEvent* event) override;

private:
    // The tests' way into the reply path without a line.
    friend class ProtocolProbe;
    enum class WaitKind { Standard, FullScreen, RegisterList, NoReply };
    struct Prepared {
        QString frame;
        WaitKind wait = WaitKind::Standard;
    };
    // The request started with start(), from its start to its end.
    struct Pending {
        bool active = false;
        AKCommandType command = AKNone;
        WaitKind wait = WaitKind::Standard;
        quint64 id = 0;
        QString frame; // until it is written
        double sentAt = 0;
        int lastCount = 0;     // full screen: the line's count of received bytes at the last poll
        int quietPolls = 0;    // full screen: polls in a row without new data
        double listened = 0;   // register list: seconds listened when the last poll began
        bool settling = false; // waiting for a quiet line before the write ...
        double settleFrom = 0; // ... since this moment
        int putOff = 0;        // turns of the event loop the next judgement waited for the line
    };

    void SetDefaultProperties();
    void rebuildReplyEnding();
    void showScreenForType();
    QSize textScreenSize() const;
    void ResizeToScreen();
    void applyScreenSize(bool height, bool width);
    void resetTextLines();

    // Commands
    bool refuseWhileBusy();
    QString frame(const QString& commandWord, const QString& arguments = QString()) const;
    void startCommand(AKCommandType command);
    Prepared prepare(const Request& request);
    QVariant runSync(const Request& request);
    QString fullScreenWord(int count) const;
    // The one request path: the write and the waits.
    void settleThenSend();
    void settleDue(quint64 id);
    void sendPending();
    bool isPending(quint64 id) const;
    void armStandardWait();
    void standardWaitDue(quint64 id);
    void armPoll();
    void pollDue(quint64 id);
    void endIfAnswered();
    void endPending(const QString& word);
    void restoreNotification();
    // Seconds of silence (since the last arrival, or the request) and since the request.
    struct WaitMark {
        double silence = 0;
        double sinceRequest = 0;
    };
    WaitMark waitMark(double sentAt) const;
    bool waitOver(const WaitMark& mark) const;
    static int msUntil(double moment);
    void finishTiming(double sentAt);
    QString replyWord() const;
    talvex::platform::SerialLine* requireLine() const;
    void takeWholeInput(talvex::platform::SerialLine* line);
    bool inputOverflowed(talvex::platform::SerialLine* line);

    // Transport
    // Takes what the line has read into the receive path before a judgement of the pending
    // request's wait; false when the judgement is not to run now (the request ended meanwhile,
    // or the line holds more, which the event loop reads before `judge` runs again).
    bool lineReadFor(quint64 id, void (VQSondex::*judge)(quint64));
    void OnSaxCommReceive();
    void takeArrival(const QString& chunk);
    void failReceiveOverflow();
    void appendReceived(const QString& chunk);

    // Parse
    replyparse::Expectation expectation() const;
    // hostAsked: a parse without a whole reply in the buffer is a failure, not a wait.
    void parseReceived(bool hostAsked);
    void applyResults(const replyparse::Results& results);
    void setReceiveBuffer(const QString& text);
    void clearReceiveBuffer();
    void completeReply();
    void failParse(const ErrorInfo& error);
    // True when the reply is another station's or command's (it is dropped, and what follows
    // it is read on).
    bool parseScreenReply(const QString& frameText);
    ScreenOutcome handleScreenReply(const QString& frameText);
    bool applyScreenOutcome(const ScreenOutcome& outcome);
    void dropReplyBefore(qsizetype end);

    // Stored properties and settings
    int m_stationNumber = 4;
    int m_channel1 = 75;
    int m_channel2 = 48;
    int m_end1 = 13;
    int m_end2 = 10;
    int m_end3 = -1;
    QString m_replyEnding;
    int m_timeOut = 3000;
    qint16 m_rows = 8;
    qint16 m_cols = 40;
    int m_screenType = vqText;
    int m_graphicCompression = gtNone;

    // Command state
    int m_responseTime = 0;
    bool m_complete = false;
    QVariant m_response;
    int m_currentCommand = AKNone;
    double m_lastReceiveTime = -1;
    QString m_receiveBuffer;
    // How far the parse read m_receiveBuffer; reset whenever the buffer is not just grown.
    replyparse::Scan m_scan;
    bool m_busy = false;
    bool m_discardArrivals = false;
    Pending m_pending;
    quint64 m_nextRequestId = 1;
    // After a request ended in "Time Out" the next one waits for a quiet line: quiet since the
    // later of that end and the last arrival.
    bool m_settleFirst = false;
    double m_quietSince = 0;
    // An error the member of the pending request raises once it has ended (the line went away).
    std::optional<ErrorInfo> m_endError;
    int m_astoType = vqStart;
    std::optional<qint16> m_registerAsked; // AREG, EREG: the register the reply must echo
    QString m_functionCode;
    qint16 m_headerIndex = 0;

    // Transport
    AKConnectionType m_connectionType = ctNone;
    QPointer<talvex::platform::SerialLine> m_saxComm;

    // Results
    qint32 m_replyStatus = 0;
    QString m_instrumentType;
    QString m_softwareVersion;
    qint16 m_instrumentConfiguration = 0;
    QString m_prcValue;
    qint16 m_prc = 0;
    qint16 m_recordCount = 0;
    QString m_recordsText;
    std::array<QString, 11> m_headerLines;
    qint16 m_prcCount = 0;
    QString m_prcListText;
    QString m_savListText;
    qint16 m_storagePRC = -1;
    QStringList m_storageDefsList;
    ErrorInfo m_lastError;

    // Screen: the text screen (TextLines, cursor, Screen1) and the graphic screen live in
    // the screen components; m_screen1 is the text screen's box.
    std::unique_ptr<sondex::TextScreen> m_textScreen;
    std::unique_ptr<sondex::GraphicScreen> m_graphicScreen;
    QTextEdit* m_screen1 = nullptr;
    QPointer<QListWidget> m_prcListControl;
};

} // namespace sondex
