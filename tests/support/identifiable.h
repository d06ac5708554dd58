#pragma once

// An instrument the window's default identification recognises: the model's firmware and
// serial registers answer, and the program folder holds a PRC file of that firmware.
#include "aksim/aksim.h"
#include "platform/programfolder.h"
#include "windows/framework/profile/windowprofile.h"

#include <QDir>
#include <QFile>

namespace talvex::testing {

inline void makeIdentifiable(aksim::Scenario& scenario, const QByteArray& firmware = "2.001",
                             const QByteArray& serial = "4711") {
    const windows::WindowProfile* profile = windows::windowProfile(scenario.model);
    if (!profile)
        return;
    if (profile->identity.firmwareRegister >= 0)
        scenario.registers[profile->identity.firmwareRegister] = {QStringLiteral("Firmware Version"),
                                                                  firmware};
    if (profile->identity.serialRegister >= 0)
        scenario.registers[profile->identity.serialRegister] = {QStringLiteral("Serial Number"), serial};
    // A sequential sampler's settings check reads its filter exchange setting next; a single
    // filter setting lets it identify. Other models never ask this register.
    if (!scenario.registers.contains(128))
        scenario.registers[128] = {QStringLiteral("Filter Exchange"), "0"};
    // The model's sample file under the firmware's name.
    const QDir samples(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/prc"));
    const QString prefix = QStringLiteral("VQ") + scenario.model;
    const QStringList found = samples.entryList({prefix + QStringLiteral("?.???")}, QDir::Files);
    if (found.isEmpty())
        return;
    const QString target = QDir(platform::programFolder()).filePath(prefix + QString::fromLatin1(firmware));
    QFile::remove(target);
    QFile::copy(samples.filePath(found.first()), target);
}

} // namespace talvex::testing
