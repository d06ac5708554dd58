#pragma once

#include "windows/framework/modelhooks.h"

#include <QString>
#include <QStringList>

// The 5110 sampler's own steps in the shared window: it identifies its instrument by the
// location register instead of firmware and serial, and loads both PRC versions it knows,
// each into a column-name table of its own.
namespace talvex::windows {

// The PRC versions the 5110 window always loads: the first fills PrcHeaders, the second
// PrcHeaders1060; the second is the version the window then goes by.
inline const QString k5110OlderPrcVersion = QStringLiteral("1.040");
inline const QString k5110PrcVersion = QStringLiteral("1.060");
// The register that holds the instrument's location; its "OK" is the proof of contact.
inline constexpr int k5110LocationRegister = 7;

class InstrumentLink;
class RequestQueue;

struct LocationOutcome {
    enum class Result { Identified, NoValidPrc, NoContact };
    Result result = Result::NoContact;
    QString location;   // InstrumentLocation: what the register gave, whatever the reply
    QString prcVersion; // unset (empty) without a PRC file, "??????" once the instrument was asked
};

// The 5110's contact test, awaited through `queue` with the value read from `results`: no
// request without a PRC file found (the search only proves one exists); otherwise the
// location register, judged by the reply word alone.
Task<LocationOutcome> identifyByLocation(RequestQueue& queue, const InstrumentLink& results,
                                         const QStringList& found);

// The caption of an identified 5110 window: the connection name and the location, no model.
QString locationCaption(const QString& connectionName, const QString& location);

class Sampler5110Hooks : public ModelHooks {
public:
    Task<Identification> identifyInstrument(WindowContext& window) override;
};

// Registers the 5110's hooks; called once by registerFamilyHooks().
void registerSampler5110Hooks();

} // namespace talvex::windows
