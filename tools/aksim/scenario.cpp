// Reading a scenario file (format: tools/aksim/README.md). Unknown keys are refused so that a
// misspelt fault or setting does not silently do nothing.
#include "aksim/aksim.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace aksim {

namespace {

// Walks a parsed scenario object into the Scenario fields, checking keys, types and ranges along
// the way and recording the first problem with its JSON path.
class Reader {
public:
    QString error;

    // Only the first message is kept, so a later failure cannot hide the cause that stopped the
    // parse.
    bool fail(const QString& text) {
        if (error.isEmpty())
            error = text;
        return false;
    }

    // Keys starting with "_" and the key "description" are always accepted, so a scenario can
    // carry remarks anywhere that keys are checked.
    bool checkKeys(const QJsonObject& object, const QString& where,
                   std::initializer_list<const char*> known) {
        QSet<QString> allowed;
        for (const char* k : known)
            allowed.insert(QString::fromLatin1(k));
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString& key = it.key();
            if (!allowed.contains(key) && !key.startsWith(u'_') && key != QLatin1String("description"))
                return fail(QStringLiteral("%1: unknown key \"%2\"").arg(where, key));
        }
        return true;
    }

    bool integer(const QJsonObject& object, const char* key, int* out, int min, int max,
                 const QString& where) {
        const QJsonValue v = object.value(QLatin1String(key));
        // A missing key leaves *out at its default and counts as success, which makes every key
        // optional.
        if (v.isUndefined())
            return true;
        const double d = v.toDouble(qQNaN());
        // The value must be a JSON number holding a whole value within min..max: 2.5 and the
        // string "3" are both refused.
        if (!v.isDouble() || d != static_cast<int>(d) || d < min || d > max)
            return fail(QStringLiteral("%1: \"%2\" must be a whole number from %3 to %4")
                            .arg(where, QLatin1String(key))
                            .arg(min)
                            .arg(max));
        *out = static_cast<int>(d);
        return true;
    }

    bool boolean(const QJsonObject& object, const char* key, bool* out, const QString& where) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        if (!v.isBool())
            return fail(QStringLiteral("%1: \"%2\" must be true or false").arg(where, QLatin1String(key)));
        *out = v.toBool();
        return true;
    }

    // Strings are taken as Latin-1 so that every byte 0..255 can be written (\u0002 for STX).
    // Numbers are accepted where a text is expected and written in their shortest form.
    bool bytes(const QJsonValue& v, QByteArray* out, const QString& where) {
        // Characters above 255 cannot be written as Latin-1 and are refused rather than turned
        // into "?".
        if (v.isString()) {
            const QString s = v.toString();
            for (QChar c : s) {
                if (c.unicode() > 255)
                    return fail(QStringLiteral("%1: character beyond code 255").arg(where));
            }
            *out = s.toLatin1();
            return true;
        }
        if (v.isDouble()) {
            *out = QByteArray::number(v.toDouble(), 'g', 15);
            return true;
        }
        return fail(QStringLiteral("%1: text expected").arg(where));
    }

    bool bytes(const QJsonObject& object, const char* key, QByteArray* out, const QString& where) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        // The key is added to the path, so messages read, for example, "faults[0].status: text
        // expected".
        return bytes(v, out, where + QStringLiteral(".") + QLatin1String(key));
    }

    // A string is taken as its Latin-1 bytes; an array lists byte values, so [13, 10] gives CR LF.
    bool codes(const QJsonValue& v, QByteArray* out, const QString& where) {
        if (v.isString())
            return bytes(v, out, where);
        if (!v.isArray())
            return fail(QStringLiteral("%1: list of character codes or text expected").arg(where));
        // The list replaces any default instead of adding to it.
        out->clear();
        for (const QJsonValue& c : v.toArray()) {
            const double d = c.toDouble(-1);
            if (!c.isDouble() || d != static_cast<int>(d) || d < 0 || d > 255)
                return fail(QStringLiteral("%1: character codes are 0 to 255").arg(where));
            out->append(static_cast<char>(static_cast<int>(d)));
        }
        return true;
    }

    bool fault(const QJsonValue& value, Fault* f, const QString& where) {
        if (!value.isObject())
            return fail(where + QStringLiteral(": object expected"));
        const QJsonObject o = value.toObject();
        // The && chain stops at the first failing field, and fail() keeps only that message;
        // fields not present keep their defaults.
        return checkKeys(o, where,
                         {"request", "command", "noReply", "unheard", "dropLine", "delayMs", "chunkSize",
                          "chunkGapMs", "syntaxError", "station", "commandWord", "status", "missingFields",
                          "garbageBefore", "textAfter", "argument", "times", "trickleMs", "trickleText"}) &&
               integer(o, "request", &f->request, 0, 1 << 30, where) &&
               bytes(o, "command", &f->command, where) && boolean(o, "noReply", &f->noReply, where) &&
               boolean(o, "unheard", &f->unheard, where) && boolean(o, "dropLine", &f->dropLine, where) &&
               integer(o, "delayMs", &f->delayMs, 0, 600000, where) &&
               integer(o, "chunkSize", &f->chunkSize, 0, 1 << 20, where) &&
               integer(o, "chunkGapMs", &f->chunkGapMs, 0, 600000, where) &&
               boolean(o, "syntaxError", &f->syntaxError, where) &&
               integer(o, "station", &f->station, -1, 9, where) &&
               bytes(o, "commandWord", &f->commandWord, where) && bytes(o, "status", &f->status, where) &&
               integer(o, "missingFields", &f->missingFields, 0, 1000, where) &&
               bytes(o, "garbageBefore", &f->garbageBefore, where) &&
               bytes(o, "textAfter", &f->textAfter, where) && bytes(o, "argument", &f->argument, where) &&
               integer(o, "times", &f->times, 1, 1 << 30, where) &&
               integer(o, "trickleMs", &f->trickleMs, 0, 600000, where) &&
               bytes(o, "trickleText", &f->trickleText, where);
    }

    bool store(const QJsonValue& value, RecordStore* s, const QString& where) {
        if (!value.isObject())
            return fail(where + QStringLiteral(": object expected"));
        const QJsonObject o = value.toObject();
        // Only these keys, plus remarks, are allowed in a store.
        if (!checkKeys(o, where, {"name", "select", "pointer", "header", "records", "generate", "appends"}))
            return false;
        // A name that is not a string becomes empty without an error.
        s->name = o.value(QStringLiteral("name")).toString();
        if (!integer(o, "select", &s->select, -1000000, 1000000, where) ||
            !integer(o, "pointer", &s->pointer, 0, 1 << 30, where) ||
            !bytes(o, "header", &s->header, where) || !recordList(o, &s->records, where))
            return false;
        const QJsonArray appends = o.value(QStringLiteral("appends")).toArray();
        for (int i = 0; i < appends.size(); ++i) {
            const QString at = where + QStringLiteral(".appends[%1]").arg(i);
            if (!appends.at(i).isObject())
                return fail(at + QStringLiteral(": object expected"));
            const QJsonObject a = appends.at(i).toObject();
            RecordAppend append;
            // Each entry needs an "afterRequest" and may carry literal and generated records like
            // a store.
            if (!checkKeys(a, at, {"afterRequest", "records", "generate"}) ||
                !integer(a, "afterRequest", &append.afterRequest, 1, 1 << 30, at) ||
                !recordList(a, &append.records, at))
                return false;
            // integer() refuses 0, so a 0 here means the key was absent and the field kept its
            // default.
            if (append.afterRequest == 0)
                return fail(at + QStringLiteral(": \"afterRequest\" is required"));
            s->appends.append(append);
        }
        // The pointer is clipped only once all records are known: "pointer" 50 with 10 records
        // gives 10.
        s->pointer = qMin(s->pointer, static_cast<int>(s->records.size()));
        return true;
    }

    // "records" (literal) followed by the records of "generate" (one generator or a list).
    bool recordList(const QJsonObject& o, QList<QByteArray>* out, const QString& where) {
        // A "records" that is missing or not an array gives no literal records.
        const QJsonArray records = o.value(QStringLiteral("records")).toArray();
        for (int i = 0; i < records.size(); ++i) {
            QByteArray record;
            if (!bytes(records.at(i), &record, where + QStringLiteral(".records[%1]").arg(i)))
                return false;
            out->append(record);
        }
        const QJsonValue generate = o.value(QStringLiteral("generate"));
        // A single generator object is wrapped as a one-element list so both forms use the same
        // loop.
        const QJsonArray generators = generate.isArray() ? generate.toArray() : QJsonArray{generate};
        // A missing "generate" still wraps into a one-element array; the isUndefined() test keeps
        // the loop from running on it.
        for (int i = 0; i < generators.size() && !generate.isUndefined(); ++i) {
            const QString at = where + QStringLiteral(".generate[%1]").arg(i);
            // A "generate" value that is neither an object nor an array of objects is refused
            // here.
            if (!generators.at(i).isObject())
                return fail(at + QStringLiteral(": object expected"));
            const QJsonObject g = generators.at(i).toObject();
            RecordGenerator generator;
            if (!checkKeys(g, at, {"count", "pattern", "first", "start", "stepSeconds"}) ||
                !integer(g, "count", &generator.count, 0, 1000000, at) ||
                !bytes(g, "pattern", &generator.pattern, at) ||
                !integer(g, "first", &generator.first, 0, 1 << 30, at) ||
                !bytes(g, "start", &generator.start, at) ||
                !integer(g, "stepSeconds", &generator.stepSeconds, 0, 1 << 30, at))
                return false;
            QString problem;
            // Problems are reported through the string rather than the return value, so a
            // non-empty string means failure.
            const QList<QByteArray> generated = generateRecords(generator, &problem);
            if (!problem.isEmpty())
                return fail(at + QStringLiteral(": ") + problem);
            // Generated records follow the literal ones, in the order of the generators.
            out->append(generated);
        }
        return true;
    }

    bool modem(const QJsonValue& value, ModemSettings* m) {
        const QString where = QStringLiteral("modem");
        if (!value.isObject())
            return fail(where + QStringLiteral(": object expected"));
        const QJsonObject o = value.toObject();
        if (!checkKeys(o, where,
                       {"enabled", "dialResult", "dialResults", "dialDelayMs", "guardTimeMs", "echo"}) ||
            !boolean(o, "enabled", &m->enabled, where) || !bytes(o, "dialResult", &m->dialResult, where) ||
            !integer(o, "dialDelayMs", &m->dialDelayMs, 0, 600000, where) ||
            !integer(o, "guardTimeMs", &m->guardTimeMs, 0, 600000, where) ||
            !boolean(o, "echo", &m->echo, where))
            return false;
        // A missing or non-object "dialResults" adds no entries.
        const QJsonObject results = o.value(QStringLiteral("dialResults")).toObject();
        for (auto it = results.begin(); it != results.end(); ++it) {
            QByteArray result;
            if (!bytes(it.value(), &result, where + QStringLiteral(".dialResults")))
                return false;
            // Each key becomes the lookup text as Latin-1, and each value a text or number written
            // as bytes.
            m->dialResults.insert(it.key().toLatin1(), result);
        }
        return true;
    }

    bool scenario(const QJsonObject& o, Scenario* s) {
        const QString where = QStringLiteral("scenario");
        if (!checkKeys(o, where,
                       {"model", "station", "channel", "replyEnding", "status", "baud", "registers",
                        "storeRegister", "stores", "currentStore", "texts", "screen", "modem", "faults",
                        "dropAfterRequests"}))
            return false;
        s->model = o.value(QStringLiteral("model")).toString();
        // Each setting keeps its default when absent; "station" is limited to 0..9 because it is
        // sent as a single digit.
        if (!integer(o, "station", &s->station, 0, 9, where) || !bytes(o, "status", &s->status, where) ||
            !integer(o, "baud", &s->baud, 0, 10000000, where) ||
            !integer(o, "storeRegister", &s->storeRegister, -1, 1000000, where) ||
            !integer(o, "dropAfterRequests", &s->dropAfterRequests, 0, 1 << 30, where))
            return false;
        if (o.contains(QStringLiteral("channel"))) {
            if (!codes(o.value(QStringLiteral("channel")), &s->channel, QStringLiteral("channel")))
                return false;
            // The channel must be exactly two bytes, since parseRequest always takes two channel
            // characters.
            if (s->channel.size() != 2)
                return fail(QStringLiteral("channel: two characters expected"));
        }
        if (o.contains(QStringLiteral("replyEnding")) &&
            !codes(o.value(QStringLiteral("replyEnding")), &s->replyEnding, QStringLiteral("replyEnding")))
            return false;

        const QJsonObject registers = o.value(QStringLiteral("registers")).toObject();
        for (auto it = registers.begin(); it != registers.end(); ++it) {
            const QString at = QStringLiteral("registers.") + it.key();
            bool ok = false;
            // The key must read as a whole number, so "12" is accepted and "P12" is refused.
            const int number = it.key().toInt(&ok);
            if (!ok)
                return fail(at + QStringLiteral(": the key must be the register number"));
            Register r;
            // A register may be an object with "name" and "value", or a bare text or number taken
            // as its value.
            if (it.value().isObject()) {
                const QJsonObject ro = it.value().toObject();
                if (!checkKeys(ro, at, {"name", "value"}) || !bytes(ro, "value", &r.value, at))
                    return false;
                r.name = ro.value(QStringLiteral("name")).toString();
            } else if (!bytes(it.value(), &r.value, at)) {
                return false;
            }
            // Keys such as "7" and "07" both name register 7, and the later insert replaces the
            // earlier.
            s->registers.insert(number, r);
        }

        const QJsonArray stores = o.value(QStringLiteral("stores")).toArray();
        for (int i = 0; i < stores.size(); ++i) {
            RecordStore rs;
            // Each store's path, such as "stores[2]", goes into its messages.
            if (!store(stores.at(i), &rs, QStringLiteral("stores[%1]").arg(i)))
                return false;
            s->stores.append(rs);
        }
        // Stores are read first because the allowed range depends on their count; with no stores
        // only 0 is accepted.
        if (!integer(o, "currentStore", &s->currentStore, 0, qMax(0, static_cast<int>(s->stores.size()) - 1),
                     where))
            return false;

        const QJsonObject texts = o.value(QStringLiteral("texts")).toObject();
        // Only the texts that commands look up are allowed as keys.
        if (!checkKeys(texts, QStringLiteral("texts"),
                       {"akid", "lcfg", "ldat", "ldhd", "lsav", "lprc", "crsr"}))
            return false;
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            // Remark keys passed checkKeys and are skipped here so they are not stored as texts.
            if (it.key().startsWith(u'_') || it.key() == QLatin1String("description"))
                continue;
            QByteArray text;
            if (!bytes(it.value(), &text, QStringLiteral("texts.") + it.key()))
                return false;
            s->texts.insert(it.key(), text);
        }

        if (o.contains(QStringLiteral("screen"))) {
            if (!o.value(QStringLiteral("screen")).isObject())
                return fail(QStringLiteral("screen: object expected"));
            // The screen object is kept as raw JSON; only its being an object is checked here.
            s->screen = o.value(QStringLiteral("screen")).toObject();
        }
        if (o.contains(QStringLiteral("modem")) && !modem(o.value(QStringLiteral("modem")), &s->modem))
            return false;

        // A missing or non-array "faults" gives no faults.
        const QJsonArray faults = o.value(QStringLiteral("faults")).toArray();
        // Faults are kept in file order.
        for (int i = 0; i < faults.size(); ++i) {
            Fault f;
            if (!fault(faults.at(i), &f, QStringLiteral("faults[%1]").arg(i)))
                return false;
            s->faults.append(f);
        }
        return true;
    }
};

} // namespace

bool parseScenario(const QByteArray& json, Scenario* out, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    Reader reader;
    Scenario scenario;
    bool ok = false;
    // JSON syntax errors report the byte offset; a valid document that is not an object is
    // refused.
    if (parseError.error != QJsonParseError::NoError)
        reader.fail(QStringLiteral("JSON error at offset %1: %2")
                        .arg(parseError.offset)
                        .arg(parseError.errorString()));
    else if (!doc.isObject())
        reader.fail(QStringLiteral("the scenario must be a JSON object"));
    else
        ok = reader.scenario(doc.object(), &scenario);
    // On failure *out is left as it was, and the error comes from the Reader.
    if (!ok) {
        if (error)
            *error = reader.error;
        return false;
    }
    // A null out only validates the scenario.
    if (out)
        *out = std::move(scenario);
    return true;
}

// Wraps parseScenario with file reading and puts the path in front of every message.
bool loadScenario(const QString& path, Scenario* out, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    QString parseError;
    // Messages read as "path: problem", for example "s.json: faults[0]: object expected".
    if (!parseScenario(file.readAll(), out, &parseError)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, parseError);
        return false;
    }
    return true;
}

} // namespace aksim
