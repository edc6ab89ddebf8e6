/*
 * Moves the main window's layout and a set of preview, touch and sync options between plain
 * structures and the keys of an ini file. Loading and saving are two mirrored functions that share
 * section names and the indexed helper, so a key renamed on one side must be renamed on the other.
 * The edition flags decide which keys take part, and the navigation groups read and write their
 * own sizes through the same file object. The plan keys are only saved here, not loaded.
 */
#include "main/shell/window_layout.h"

#include "foundation/ini/encrypt_ini_file.h"
#include "main/shell/nav_group_model.h"

namespace vx {
namespace {

const QString kLayoutOption = QStringLiteral("Option");
const QString kBarGroup = QStringLiteral("BarGroup");
const QString kSysScene = QStringLiteral("SysScene");

// Builds the per-canvas key names: "Alpha" with 2 gives "Alpha2".
QString indexed(const char* key, int g) {
    return QString::fromLatin1(key) + QString::number(g);
}

}  // namespace

// Most reads pass the present value as the default, so a missing key leaves it alone and the
// caller must fill layout and options beforehand. Maximized and ShowTabGroups fall back to fixed
// values instead: without its key, maximized becomes false whatever it held.
void loadWindowLayout(const EncryptIniFile& c, const LayoutEdition& edition, WindowLayout& layout,
                      MainOptions& o, NavGroupModel& groups) {
    o.previewSingleMode =
        c.readBool(kLayoutOption, QStringLiteral("PreviewSingleMode"), o.previewSingleMode);
    layout.navBarWidth = c.readInteger(kBarGroup, QStringLiteral("Width"), layout.navBarWidth);
    layout.alarmHeight = c.readInteger(kLayoutOption, QStringLiteral("Alarm.Height"), layout.alarmHeight);

    if (!edition.outlookStyle) {
        for (int i = 0; i < groups.count(); ++i)
            groups.loadGroupLayout(groups.at(i), c);
    } else {
        groups.loadOpenGroup(c);
    }
    groups.applyOrder(c.readString(kBarGroup, QStringLiteral("Order")));

    layout.maximized = c.readBool(kLayoutOption, QStringLiteral("Maximized"), false);
    // The limit of 4 is the size of the wndLocked and alpha arrays; the loop in saveWindowLayout
    // has to keep the same limit.
    for (int g = 0; g < 4; ++g) {
        layout.wndLocked[size_t(g)] =
            c.readBool(kLayoutOption, indexed("WndLocked", g), layout.wndLocked[size_t(g)]);
        layout.alpha[size_t(g)] =
            c.readInteger(kLayoutOption, indexed("Alpha", g), layout.alpha[size_t(g)]);
    }
    // In the Office 2003 style the key is neither read nor written, so showTabGroups keeps the
    // caller's value and a stored key survives.
    if (!edition.office2003Style)
        layout.showTabGroups = c.readBool(kLayoutOption, QStringLiteral("ShowTabGroups"), true);
    if (edition.supportLocPlay)
        o.mainWorkMode = c.readInteger(kLayoutOption, QStringLiteral("MainWorkMode"), o.mainWorkMode);

    o.previewInInput = c.readBool(kLayoutOption, QStringLiteral("PreviewInInput"), o.previewInInput);
    o.previewInScreen = c.readBool(kLayoutOption, QStringLiteral("PreviewInScreen"), o.previewInScreen);
    o.previewHintSize =
        c.readInteger(kLayoutOption, QStringLiteral("PreviewHintSize"), o.previewHintSize);
    o.previewHintAlpha =
        c.readInteger(kLayoutOption, QStringLiteral("PreviewHintAlpha"), o.previewHintAlpha);
    o.imageBandwidth = c.readString(kLayoutOption, QStringLiteral("ImageBandwidth"), o.imageBandwidth);
    o.touchMode = c.readBool(kLayoutOption, QStringLiteral("TouchMode"), o.touchMode);
    // The cast keeps the low eight bits of the stored number: 25 stays 25, while 300 would become
    // 44.
    o.maxPreviewFPS =
        quint8(c.readInteger(kLayoutOption, QStringLiteral("MaxPreviewFPS"), o.maxPreviewFPS));
    // Read back as it was saved.
    o.decoderPreConnectEnable =
        c.readBool(kLayoutOption, QStringLiteral("DecoderPreConnectEnable"), o.decoderPreConnectEnable);
    o.synchronizeAddress =
        c.readString(kLayoutOption, QStringLiteral("SynchronizeAddress"), o.synchronizeAddress);
}

void saveWindowLayout(EncryptIniFile& c, EncryptIniFile* deviceData, const LayoutEdition& edition,
                      const WindowLayout& layout, const MainOptions& o, const NavGroupModel& groups,
                      const PlanLayout& plans) {
    c.writeBool(kLayoutOption, QStringLiteral("PreviewSingleMode"), o.previewSingleMode);
    c.writeInteger(kBarGroup, QStringLiteral("Width"), layout.navBarWidth);
    c.writeInteger(kLayoutOption, QStringLiteral("Alarm.Height"), layout.alarmHeight);
    if (!edition.outlookStyle)
        groups.saveGroupLayout(c);
    else
        groups.saveOpenGroup(c);
    c.writeString(kBarGroup, QStringLiteral("Order"), groups.orderText());
    // A null deviceData skips the plan keys and the rest is still saved. ProjectCycle is written
    // even without plans, but CurrProject only with hasPlans, so a missing plan object does not
    // replace the stored project name with an empty one.
    if (deviceData) {
        deviceData->writeBool(kSysScene, QStringLiteral("ProjectCycle"), plans.projectCycle);
        if (plans.hasPlans)
            deviceData->writeString(kSysScene, QStringLiteral("CurrProject"), plans.currentProject);
    }
    c.writeBool(kLayoutOption, QStringLiteral("Maximized"), layout.maximized);
    for (int g = 0; g < 4; ++g) {
        c.writeBool(kLayoutOption, indexed("WndLocked", g), layout.wndLocked[size_t(g)]);
        c.writeInteger(kLayoutOption, indexed("Alpha", g), layout.alpha[size_t(g)]);
    }
    if (!edition.office2003Style)
        c.writeBool(kLayoutOption, QStringLiteral("ShowTabGroups"), layout.showTabGroups);
    c.writeInteger(kLayoutOption, QStringLiteral("MainWorkMode"), o.mainWorkMode);
    c.writeBool(kLayoutOption, QStringLiteral("PreviewInInput"), o.previewInInput);
    c.writeBool(kLayoutOption, QStringLiteral("PreviewInScreen"), o.previewInScreen);
    c.writeInteger(kLayoutOption, QStringLiteral("PreviewHintSize"), o.previewHintSize);
    c.writeInteger(kLayoutOption, QStringLiteral("PreviewHintAlpha"), o.previewHintAlpha);
    c.writeString(kLayoutOption, QStringLiteral("ImageBandwidth"), o.imageBandwidth);
    c.writeBool(kLayoutOption, QStringLiteral("TouchMode"), o.touchMode);
    c.writeBool(kLayoutOption, QStringLiteral("DecoderPreConnectEnable"), o.decoderPreConnectEnable);
    c.writeInteger(kLayoutOption, QStringLiteral("MaxPreviewFPS"), o.maxPreviewFPS);
    c.writeString(kLayoutOption, QStringLiteral("SynchronizeAddress"), o.synchronizeAddress);
}

}  // namespace vx
